// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the key-script parser. A script that is not strict UTF-8 is
// refused, and every refusal comes with a message that shows no raw control
// character; a script it takes gives at most one key a character, each of
// which the key queue takes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "hosts/headless/headless_host.h"
#include "screen/host.h"
#include "screen/pc_keys.h"
#include "text/cp862.h"

using namespace trig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto keys = ParseKeyScript(script, error);
  std::u32string decoded;
  const bool utf8 = cp862::DecodeUtf8(script, decoded);
  if (!keys) {
    FUZZ_CHECK(!error.empty());
    for (char c : error) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    return 0;
  }
  FUZZ_CHECK(utf8);
  // No more keys than characters: a name in brackets is one key.
  FUZZ_CHECK(keys->size() <= decoded.size());
  ClearKeys();
  for (const ScriptKey& key : *keys) {
    if (key.kind == ScriptKey::Kind::kCode) FUZZ_CHECK(key.code != 0);
    if (PendingKeyCount() + 2 > kMaxPendingCodes) ClearKeys();
    PushScriptKey(key);
  }
  ClearKeys();
  return 0;
}
