// The packing tool's reader of form and menu records ('aFRM', 'aMNU'), as `vzpack dump` uses
// it: the first byte picks the record type, the rest is the record. Any input must answer an
// item or a message without reading outside the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/tool/form_kinds.h"
#include "content/tool/menu_kinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> record(data + 1, data + size);
  nlohmann::ordered_json item;
  std::string err;
  if (data[0] & 1)
    (void)VZMenuToJson(1, record, &item, &err);
  else
    (void)VZFormToJson(1000, record, &item, &err);
  return 0;
}
