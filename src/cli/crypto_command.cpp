// The crypto pages' buttons on the command line: the same core calls, the same texts.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "crypto/crypto_actions.h"
#include "crypto/crypto_codegen.h"
#include "foundation/snippet.h"

namespace cli {
namespace {

constexpr const char* kCipherHelp =
    "Usage: moheng-cli cipher COMMAND [--text T] [--gbk]\n"
    "  encrypt|decrypt --alg AES|DES|3DES --mode M --padding P --key K [--iv V] [--hex-key] [--hex-iv]\n"
    "                  one call of the cipher service on the input (modes 0 CBC, 1 ECB, 2 CFB, 3 OFB,\n"
    "                  4 CTR, 5 CTRGladman; paddings 0 Pkcs7, 1 NoPadding, 2 ZeroPadding, 3 Iso10126,\n"
    "                  4 Iso97971, 5 AnsiX923)\n"
    "  search encrypt|decrypt --alg AES|DES|3DES --data D --key K [--iv V] --expect E\n"
    "                  the search over modes and paddings; prints its log, exit 1 without a match\n"
    "  precise --item ITEM --key K [--iv V] [--decrypt] [--data-hex] [--key-hex] [--iv-hex] [--result-hex]\n"
    "                  the precise group's operation on the input (ITEM e.g. AES/#Mode_CBC/#Pkcs7Padding)\n";

constexpr const char* kCodegenHelp =
    "Usage: moheng-cli codegen cipher COMMAND\n"
    "  encrypt|decrypt --alg AES|DES|3DES --data D --key K --iv V --mode-name NAME --padding-name NAME\n"
    "  precise --item ITEM --data D --key K --iv V [--decrypt] [--data-hex] [--key-hex] [--iv-hex] [--result-hex]\n"
    "  rsa [--hex] | rsa2 [--base64]\n";

bool algorithm_option(Args& args, crypto::Algorithm& out, std::string& error) {
  auto alg = args.value("--alg");
  if (!alg) {
    error = "--alg AES|DES|3DES is required";
    return false;
  }
  if (!crypto::algorithm_from_word(*alg, out)) {
    error = "unknown algorithm: " + *alg + " (AES, DES or 3DES)";
    return false;
  }
  return true;
}

bool index_option(Args& args, const char* name, int& out, std::string& error) {
  auto v = args.value(name);
  if (!v) {
    error = std::string(name) + " is required";
    return false;
  }
  try {
    std::size_t used = 0;
    out = std::stoi(*v, &used);
    if (used != v->size()) throw std::invalid_argument(*v);
  } catch (const std::exception&) {
    error = std::string(name) + " takes a number (0-5)";
    return false;
  }
  return true;
}

// The common tail of option checking: a missing value, unknown options, stray words.
std::string leftovers(const Args& args) {
  if (args.missing_value()) return "an option is missing its value";
  if (auto e = args.leftover_error(); !e.empty()) return e;
  if (!args.rest().empty()) return "unexpected argument: " + args.rest().front();
  return {};
}

int one_call(crypto::Direction direction, std::vector<std::string> raw) {
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  crypto::Algorithm algorithm;
  int mode = 0, padding = 0;
  std::string error;
  if (!algorithm_option(args, algorithm, error) || !index_option(args, "--mode", mode, error) ||
      !index_option(args, "--padding", padding, error)) {
    return usage_error(error);
  }
  auto key = args.value("--key");
  auto iv = args.value("--iv");
  const bool hex_key = args.flag("--hex-key"), hex_iv = args.flag("--hex-iv");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!key) return usage_error("--key is required");
  write_output(io, crypto::run_cipher(algorithm, direction, read_input(io), option_text(*key),
                                      iv ? option_text(*iv) : Text(), mode, padding, hex_key, hex_iv));
  return 0;
}

int search(std::vector<std::string> raw) {
  if (raw.empty() || (raw[0] != "encrypt" && raw[0] != "decrypt")) {
    return usage_error("cipher search takes encrypt or decrypt");
  }
  const crypto::Direction direction = raw[0] == "encrypt" ? crypto::Direction::Encrypt : crypto::Direction::Decrypt;
  raw.erase(raw.begin());
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  crypto::Algorithm algorithm;
  std::string error;
  if (!algorithm_option(args, algorithm, error)) return usage_error(error);
  auto data = args.value("--data"), key = args.value("--key"), iv = args.value("--iv"),
       expect = args.value("--expect");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!data || !key || !expect) return usage_error("cipher search needs --data, --key and --expect");
  Text log;
  crypto::SearchOutcome outcome =
      crypto::cipher_search(algorithm, direction, option_text(*data), option_text(*key),
                            iv ? option_text(*iv) : Text(), option_text(*expect), [&](const Text& line) {
                              log += line;
                              log += "\r\n";
                            });
  write_output(io, log);
  return outcome.found ? 0 : 1;
}

int precise(std::vector<std::string> raw) {
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  auto item = args.value("--item"), key = args.value("--key"), iv = args.value("--iv");
  crypto::PreciseRequest r;
  r.decrypt = args.flag("--decrypt");
  r.data_hex = args.flag("--data-hex");
  r.key_hex = args.flag("--key-hex");
  r.iv_hex = args.flag("--iv-hex");
  r.result_hex = args.flag("--result-hex");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!item || !key) return usage_error("cipher precise needs --item and --key");
  r.item = option_text(*item);
  r.key = option_text(*key);
  r.iv = iv ? option_text(*iv) : Text();
  r.data = read_input(io);
  write_output(io, crypto::precise_operation(r));
  return 0;
}

}  // namespace

int run_cipher(std::vector<std::string> raw) {
  if (raw.empty()) {
    std::fputs(kCipherHelp, stderr);
    return 2;
  }
  const std::string command = raw[0];
  raw.erase(raw.begin());
  if (command == "--help") {
    write_stdout(kCipherHelp);
    return 0;
  }
  if (command == "encrypt") return one_call(crypto::Direction::Encrypt, std::move(raw));
  if (command == "decrypt") return one_call(crypto::Direction::Decrypt, std::move(raw));
  if (command == "search") return search(std::move(raw));
  if (command == "precise") return precise(std::move(raw));
  return usage_error("unknown cipher command: " + command);
}

int run_rsa(std::vector<std::string> raw) {
  if (raw.empty() || raw[0] == "--help") {
    write_usage("Usage: moheng-cli rsa encrypt (--key TEXT | --key-file FILE) [--hex]\n", raw.empty());
    return raw.empty() ? 2 : 0;
  }
  if (raw[0] != "encrypt") return usage_error("unknown rsa command: " + raw[0]);
  raw.erase(raw.begin());
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  auto key = args.value("--key"), file = args.value("--key-file");
  const bool hex = args.flag("--hex");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (key.has_value() == file.has_value()) return usage_error("rsa encrypt needs one of --key and --key-file");
  Text key_text;
  if (key) {
    key_text = option_text(*key);
  } else {
    std::ifstream f(*file, std::ios::binary);
    if (!f) return usage_error("cannot read the key file: " + *file);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    key_text = io.gbk ? bytes : option_text(bytes);
  }
  crypto::CryptApi api;
  write_output(io, crypto::rsa_action(api, read_input(io), key_text, !hex));
  return 0;
}

int run_rsa2(std::vector<std::string> raw) {
  if (raw.empty() || raw[0] == "--help") {
    write_usage("Usage: moheng-cli rsa2 encrypt --exponent E --modulus HEX [--base64]\n", raw.empty());
    return raw.empty() ? 2 : 0;
  }
  if (raw[0] != "encrypt") return usage_error("unknown rsa2 command: " + raw[0]);
  raw.erase(raw.begin());
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  auto exponent = args.value("--exponent"), modulus = args.value("--modulus");
  const bool base64 = args.flag("--base64");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!exponent || !modulus) return usage_error("rsa2 encrypt needs --exponent and --modulus");
  crypto::CryptApi api;
  write_output(io, crypto::rsa2_action(api, read_input(io), option_text(*exponent), option_text(*modulus), base64));
  return 0;
}

int run_codegen_cipher(std::vector<std::string> raw) {
  if (raw.empty() || raw[0] == "--help") {
    write_usage(kCodegenHelp, raw.empty());
    return raw.empty() ? 2 : 0;
  }
  const std::string command = raw[0];
  raw.erase(raw.begin());
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  if (command == "encrypt" || command == "decrypt") {
    crypto::Algorithm algorithm;
    std::string error;
    if (!algorithm_option(args, algorithm, error)) return usage_error(error);
    auto data = args.value("--data"), key = args.value("--key"), iv = args.value("--iv"),
         mode = args.value("--mode-name"), padding = args.value("--padding-name");
    if (auto e = leftovers(args); !e.empty()) return usage_error(e);
    if (!data || !key || !iv || !mode || !padding) {
      return usage_error("codegen cipher " + command + " needs --data, --key, --iv, --mode-name and --padding-name");
    }
    write_output(io, crypto::search_snippet(command == "decrypt", algorithm, option_text(*data), option_text(*key),
                                            option_text(*iv), option_text(*mode), option_text(*padding)));
    return 0;
  }
  if (command == "precise") {
    auto item = args.value("--item"), data = args.value("--data"), key = args.value("--key"), iv = args.value("--iv");
    crypto::PreciseSnippetRequest r;
    r.decrypt = args.flag("--decrypt");
    r.data_hex = args.flag("--data-hex");
    r.key_hex = args.flag("--key-hex");
    r.iv_hex = args.flag("--iv-hex");
    r.result_hex = args.flag("--result-hex");
    if (auto e = leftovers(args); !e.empty()) return usage_error(e);
    if (!item || !data || !key || !iv) return usage_error("codegen cipher precise needs --item, --data, --key and --iv");
    r.item = option_text(*item);
    r.data = option_text(*data);
    r.key = option_text(*key);
    r.iv = option_text(*iv);
    write_output(io, crypto::precise_snippet(r));
    return 0;
  }
  if (command == "rsa" || command == "rsa2") {
    const bool flag = args.flag(command == "rsa" ? "--hex" : "--base64");
    if (auto e = leftovers(args); !e.empty()) return usage_error(e);
    const Text address = app::module_download_address();
    write_output(io, command == "rsa" ? crypto::rsa_snippet(!flag, address) : crypto::rsa2_snippet(flag, address));
    return 0;
  }
  return usage_error("unknown codegen cipher command: " + command);
}

}  // namespace cli
