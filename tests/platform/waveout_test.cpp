// The wave-out stand-in: header flags through write, play and reset, refused calls, the
// callback's messages, the volume on the played samples and the format checks of open.
#include <gtest/gtest.h>

#include <vector>

#include "platform/qv_waveout.h"

namespace {

// Drives one wave-out device by hand and checks what the caller gets back. The fixture puts the
// device in manual mode, so samples move when a test pumps frames, and the tap keeps the played
// samples for comparison. Format builds the PCM description passed to waveOutOpen, while Callback
// writes into a Log whose address travels through the open call as instance data. That Log must
// therefore live until the handle is closed.
struct Log {
  std::vector<UINT> messages;
  std::vector<WAVEHDR*> done;
};

// The instance value is the Log pointer given to waveOutOpen, and for WOM_DONE the first parameter
// is the finished header. Storing that pointer lets the tests check which buffer came back, and in
// what order.
void Callback(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  Log* log = reinterpret_cast<Log*>(instance);
  log->messages.push_back(msg);
  if (msg == WOM_DONE) log->done.push_back(reinterpret_cast<WAVEHDR*>(p1));
}

WAVEFORMATEX Format(WORD channels, DWORD rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  // Two bytes per 16-bit sample: stereo at 22050 gives a block of 4 bytes and 88200 bytes per
  // second.
  f.nBlockAlign = WORD(channels * 2);
  f.nAvgBytesPerSec = f.nBlockAlign * rate;
  return f;
}

class WaveOut : public ::testing::Test {
 protected:
  void SetUp() override { QVWaveOutSetMode(QVWAVEOUT_MANUAL); }
  // Mode and capture outlive a single test, so both are put back for whichever test runs next.
  void TearDown() override {
    QVWaveOutTapCapture(false);
    QVWaveOutSetMode(QVWAVEOUT_AUTO);
  }
};

}  // namespace

TEST_F(WaveOut, HeadersPlayInOrderAndReportDone) {
  Log log;
  HWAVEOUT h = nullptr;
  WAVEFORMATEX f = Format(2, 22050);
  ASSERT_EQ(waveOutOpen(&h, 0, &f, DWORD_PTR(&Callback), DWORD_PTR(&log), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  // Interleaved stereo: 8 samples are 4 frames and 4 samples are 2 frames.
  std::vector<int16_t> a(8, 1000), b(4, -2000);
  WAVEHDR ha{}, hb{};
  ha.lpData = reinterpret_cast<char*>(a.data());
  ha.dwBufferLength = DWORD(a.size() * 2);
  hb.lpData = reinterpret_cast<char*>(b.data());
  hb.dwBufferLength = DWORD(b.size() * 2);

  EXPECT_EQ(waveOutWrite(h, &ha, sizeof ha), WAVERR_UNPREPARED);
  ASSERT_EQ(waveOutPrepareHeader(h, &ha, sizeof ha), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(h, &hb, sizeof hb), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &ha, sizeof ha), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(h, &ha, sizeof ha), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(h, &ha, sizeof ha), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutWrite(h, &hb, sizeof hb), MMSYSERR_NOERROR);
  EXPECT_EQ(QVWaveHeaderFlags(&ha), DWORD(WHDR_PREPARED | WHDR_INQUEUE));

  // Half the volume on the right channel only.
  ASSERT_EQ(waveOutSetVolume(h, 0x7FFFFFFF), MMSYSERR_NOERROR);
  DWORD vol = 0;
  ASSERT_EQ(waveOutGetVolume(h, &vol), MMSYSERR_NOERROR);
  EXPECT_EQ(vol, 0x7FFFFFFFu);
  QVWaveOutTapCapture(true);
  // Five frames use up the 4 of the first header and 1 of the second, so one header is done and
  // the other is still queued for the reset below.
  EXPECT_EQ(QVWaveOutPump(5), 5u);
  ASSERT_EQ(log.done.size(), 1u);
  EXPECT_EQ(log.done[0], &ha);
  EXPECT_EQ(QVWaveHeaderFlags(&ha), DWORD(WHDR_PREPARED | WHDR_DONE));
  std::vector<int16_t> cap(10);
  ASSERT_EQ(QVWaveOutTakeCapture(cap.data(), 10), 10u);
  // The low word of the volume is the left channel, at full 0xFFFF; the high word, 0x7FFF, halves
  // the right one. So 1000 plays as 1000, 500 and -2000 as -2000, -1000.
  EXPECT_EQ(cap, (std::vector<int16_t>{1000, 500, 1000, 500, 1000, 500, 1000, 500, -2000, -1000}));

  // Reset returns what is still queued, on the calling thread.
  ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  ASSERT_EQ(log.done.size(), 2u);
  EXPECT_EQ(log.done[1], &hb);
  EXPECT_EQ(QVWaveOutPump(3), 0u) << "nothing queued: silence";
  ASSERT_EQ(waveOutUnprepareHeader(h, &ha, sizeof ha), MMSYSERR_NOERROR);
  EXPECT_EQ(QVWaveHeaderFlags(&ha) & WHDR_PREPARED, 0u);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(log.messages.front(), UINT(WOM_OPEN));
  EXPECT_EQ(log.messages.back(), UINT(WOM_CLOSE));
  EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE) << "a closed handle is gone";
}

TEST_F(WaveOut, OpenRefusesFormatsAndDevicesItCannotPlay) {
  struct Case {
    const char* name;
    WAVEFORMATEX format;
    UINT device;
    MMRESULT want;
  } cases[] = {
      {"8-bit",
       [] {
         auto f = Format(1, 8000);
         f.wBitsPerSample = 8;
         return f;
       }(),
       0, WAVERR_BADFORMAT},
      {"three channels", Format(3, 8000), 0, WAVERR_BADFORMAT},
      {"rate 0", Format(1, 0), 0, WAVERR_BADFORMAT},
      {"wrong block align",
       [] {
         auto f = Format(2, 8000);
         // Two channels of 16 bits need 4 bytes per block, so 2 contradicts the other fields.
         f.nBlockAlign = 2;
         return f;
       }(),
       0, WAVERR_BADFORMAT},
      {"no such device", Format(1, 8000), 1, MMSYSERR_BADDEVICEID},
  };
  for (const Case& c : cases) {
    // Starts non-null so that the check below proves a refused open clears the handle.
    HWAVEOUT h = reinterpret_cast<HWAVEOUT>(1);
    EXPECT_EQ(waveOutOpen(&h, c.device, &c.format, 0, 0, CALLBACK_NULL), c.want) << c.name;
    EXPECT_EQ(h, nullptr) << c.name;
  }
  QVWaveOutSetMode(QVWAVEOUT_NONE);
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  HWAVEOUT h = nullptr;
  WAVEFORMATEX f = Format(1, 22050);
  EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
}
