// Chooses the song class for a module file by its name.
#include <new>

#include "audio/au_it.h"
#include "audio/au_s3m.h"
#include "audio/au_song.h"

AuSong* AuNewSongForName(const std::string& name) {
  bool s3m = false;
  if (name.size() >= 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& ch : ext) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    s3m = ext == ".s3m";
  }
  if (s3m) return new (std::nothrow) AuScreamTrackerSong();
  return new (std::nothrow) AuImpulseTrackerSong();
}
