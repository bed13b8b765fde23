// The crypto pages' buttons on the command line: the same core calls, the same texts.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "codec/qt_text.h"
#include "crypto/cipher.h"
#include "crypto/crypto_actions.h"
#include "crypto/crypto_codegen.h"
#include "foundation/snippet.h"

namespace cli {
namespace {

constexpr const char* kCipherHelp =
    "Usage: moheng-cli cipher COMMAND [--text T] [--gbk]\n"
    "  encrypt|decrypt --alg AES|DES|3DES --mode M --padding P (--key K [--iv V] [--hex-key] [--hex-iv] |\n"
    "                  --passphrase P)\n"
    "                  one call of the cipher service on the input (modes 0 CBC, 1 ECB, 2 CFB, 3 OFB,\n"
    "                  4 CTR, 5 CTRGladman; paddings 0 Pkcs7, 1 NoPadding, 2 ZeroPadding, 3 Iso10126,\n"
    "                  4 Iso97971, 5 AnsiX923). --passphrase uses the CryptoJS passphrase form: key and IV\n"
    "                  derived from P and a salt with MD5, Base64 of \"Salted__\", the salt and the\n"
    "                  ciphertext; decrypting data without that header exits 1.\n"
    "  search encrypt|decrypt --alg AES|DES|3DES --data D --key K [--iv V] --expect E\n"
    "                  the search over modes and paddings, then over key and IV read as UTF-8, GBK, hex\n"
    "                  and Base64 text, the key zero-padded, hexadecimal ciphertext and the passphrase\n"
    "                  form; prints its log, exit 1 without a match\n"
    "  precise --item ITEM (--key K [--iv V] | --passphrase P) [--decrypt] [--data-hex] [--key-hex]\n"
    "          [--iv-hex] [--result-hex]\n"
    "                  the precise group's operation on the input (ITEM e.g. AES/#Mode_CBC/#Pkcs7Padding)\n"
    "A failure of the cipher engine exits 1 with its reason on standard error (should it fail part of\n"
    "the way through an encryption, what was printed before is incomplete).\n";

constexpr const char* kCodegenHelp =
    "Usage: moheng-cli codegen cipher COMMAND\n"
    "  encrypt|decrypt --alg AES|DES|3DES --data D --key K --iv V --mode-name NAME --padding-name NAME\n"
    "                  [--settings TEXT] [--expect E]\n"
    "                  TEXT is what the search reports after the mode and padding (for example\n"
    "                  \"密钥=Hex IV=UTF8 密文=Base64\" or \"口令 密文=Base64\"); E is the expected result,\n"
    "                  whose salt an encryption in the passphrase form needs\n"
    "  precise --item ITEM --data D (--key K --iv V | --passphrase P [--result R]) [--decrypt] [--data-hex]\n"
    "          [--key-hex] [--iv-hex] [--result-hex]\n"
    "                  R is the result of the operation, whose salt an encryption under a passphrase needs\n"
    "  rsa [--hex] | rsa2 [--base64]\n";

constexpr const char* kRsaHelp =
    "Usage: moheng-cli rsa encrypt (--key TEXT | --key-file FILE) [--hex]\n"
    "A key that cannot be used (unreadable, exponent wider than 32 bits, below 3 or even) or a\n"
    "plaintext longer than the key takes exits 1 with the reason on standard error.\n";

constexpr const char* kRsa2Help =
    "Usage: moheng-cli rsa2 encrypt --exponent E --modulus HEX [--base64]\n"
    "Blanks and line breaks in E and HEX are skipped. An exponent that does not fit 32 bits, is\n"
    "below 3 or even, or a modulus that is not hexadecimal exits 1 with the reason.\n";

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

Text optional_text(const std::optional<std::string>& v) { return v ? option_text(*v) : Text(); }

// Prints a result, or its failure on standard error with exit status 1.
int print_result(const Io& io, const crypto::CryptoResult& result) {
  if (result.failed()) return fail(result.error);
  write_output(io, result.text);
  return 0;
}

// The key options of a cipher call: --key (with --iv) or --passphrase, never both.
struct KeyOptions {
  std::optional<std::string> key, iv, passphrase;
  std::string problem() const {
    if (passphrase && (key || iv)) return "--passphrase takes the place of --key and --iv";
    if (!passphrase && !key) return "--key (or --passphrase) is required";
    return {};
  }
};

KeyOptions key_options(Args& args) { return {args.value("--key"), args.value("--iv"), args.value("--passphrase")}; }

// The check boxes of the precise group, the same for the operation and its snippet.
void precise_flags(Args& args, crypto::PreciseRequest& r) {
  r.decrypt = args.flag("--decrypt");
  r.data_hex = args.flag("--data-hex");
  r.key_hex = args.flag("--key-hex");
  r.iv_hex = args.flag("--iv-hex");
  r.result_hex = args.flag("--result-hex");
}

void precise_keys(const KeyOptions& keys, crypto::PreciseRequest& r) {
  r.passphrase = keys.passphrase.has_value();
  r.key = optional_text(r.passphrase ? keys.passphrase : keys.key);
  r.iv = optional_text(keys.iv);
}

// The data of a cipher call, read as read_input reads it but kept where its bytes already are the
// text (bytes under --gbk, or UTF-8 that is plain ASCII), so that big input is held once.
Text cipher_input(const Io& io) {
  if (io.text) return read_input(io);
  RawInput input;
  if (!input.read_stdin()) {
    std::fprintf(stderr, "moheng-cli: cannot read standard input: %s\n", std::strerror(errno));
    std::exit(1);
  }
  const std::string_view bytes = input.view();
  if (io.gbk || std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return input.take();
  }
  return codec::gbk(bytes);
}

int one_call(crypto::Direction direction, std::vector<std::string> raw) {
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  crypto::CipherCall call;
  call.direction = direction;
  std::string error;
  if (!algorithm_option(args, call.algorithm, error) || !index_option(args, "--mode", call.mode, error) ||
      !index_option(args, "--padding", call.padding, error)) {
    return usage_error(error);
  }
  const KeyOptions keys = key_options(args);
  call.key_is_hex = args.flag("--hex-key");
  call.iv_is_hex = args.flag("--hex-iv");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (auto e = keys.problem(); !e.empty()) return usage_error(e);
  if (keys.passphrase) {
    call.passphrase = option_text(*keys.passphrase);
  } else {
    call.key = option_text(*keys.key);
    call.iv = optional_text(keys.iv);
  }
  // The result goes out as it is made: ASCII (all of the Base64, and most plaintexts) needs no
  // conversion on its way.
  Text failure;
  const bool ok = crypto::run_cipher_to(call, cipher_input(io), failure, [&io](const Text& piece, bool ascii) {
    if (ascii) {
      write_stdout(piece);
    } else {
      write_output(io, piece);
    }
  });
  if (!ok) return fail(failure);
  flush_stdout();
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
  const crypto::SearchOutcome outcome =
      crypto::cipher_search(algorithm, direction, option_text(*data), option_text(*key), optional_text(iv),
                            option_text(*expect), [&](const Text& line) {
                              log += line;
                              log += "\r\n";
                            });
  write_output(io, log);
  if (!outcome.error.empty()) return fail(outcome.error);
  return outcome.found ? 0 : 1;
}

int precise(std::vector<std::string> raw) {
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  auto item = args.value("--item");
  const KeyOptions keys = key_options(args);
  crypto::PreciseRequest r;
  precise_flags(args, r);
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!item) return usage_error("cipher precise needs --item");
  if (auto e = keys.problem(); !e.empty()) return usage_error(e);
  r.item = option_text(*item);
  precise_keys(keys, r);
  r.data = read_input(io);
  return print_result(io, crypto::precise_operation(r));
}

// "GROUP encrypt [OPTIONS]": --help, a missing or unknown command word, then `body` on the options.
int encrypt_command(std::vector<std::string> raw, const char* usage, const std::string& group,
                    int (*body)(Args& args, const Io& io)) {
  if (raw.empty() || raw[0] == "--help") {
    write_usage(usage, raw.empty());
    return raw.empty() ? 2 : 0;
  }
  if (raw[0] != "encrypt") return usage_error("unknown " + group + " command: " + raw[0]);
  raw.erase(raw.begin());
  Args args(std::move(raw));
  const Io io = take_io_options(args);
  return body(args, io);
}

int rsa_encrypt(Args& args, const Io& io) {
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
  return print_result(io, crypto::rsa_action(api, read_input(io), key_text, !hex));
}

int rsa2_encrypt(Args& args, const Io& io) {
  auto exponent = args.value("--exponent"), modulus = args.value("--modulus");
  const bool base64 = args.flag("--base64");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!exponent || !modulus) return usage_error("rsa2 encrypt needs --exponent and --modulus");
  crypto::CryptApi api;
  return print_result(io, crypto::rsa2_action(api, read_input(io), option_text(*exponent), option_text(*modulus), base64));
}

int codegen_search(const std::string& command, Args& args, const Io& io) {
  crypto::SearchSnippetRequest r;
  r.decrypt = command == "decrypt";
  std::string error;
  if (!algorithm_option(args, r.algorithm, error)) return usage_error(error);
  auto data = args.value("--data"), key = args.value("--key"), iv = args.value("--iv"),
       mode = args.value("--mode-name"), padding = args.value("--padding-name"), settings = args.value("--settings"),
       expect = args.value("--expect");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!data || !key || !iv || !mode || !padding) {
    return usage_error("codegen cipher " + command + " needs --data, --key, --iv, --mode-name and --padding-name");
  }
  r.data = option_text(*data);
  r.key = option_text(*key);
  r.iv = option_text(*iv);
  r.mode_name = option_text(*mode);
  r.padding_name = option_text(*padding);
  r.settings = optional_text(settings);
  r.expected = optional_text(expect);
  return print_result(io, crypto::search_snippet(r));
}

int codegen_precise(Args& args, const Io& io) {
  auto item = args.value("--item"), data = args.value("--data"), result = args.value("--result");
  const KeyOptions keys = key_options(args);
  crypto::PreciseRequest r;
  precise_flags(args, r);
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!item || !data || (!keys.passphrase && (!keys.key || !keys.iv))) {
    return usage_error("codegen cipher precise needs --item, --data and --key with --iv (or --passphrase)");
  }
  if (auto e = keys.problem(); !e.empty()) return usage_error(e);
  r.item = option_text(*item);
  r.data = option_text(*data);
  precise_keys(keys, r);
  return print_result(io, crypto::precise_snippet(r, optional_text(result)));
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

int run_rsa(std::vector<std::string> raw) { return encrypt_command(std::move(raw), kRsaHelp, "rsa", rsa_encrypt); }

int run_rsa2(std::vector<std::string> raw) {
  return encrypt_command(std::move(raw), kRsa2Help, "rsa2", rsa2_encrypt);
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
  if (command == "encrypt" || command == "decrypt") return codegen_search(command, args, io);
  if (command == "precise") return codegen_precise(args, io);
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
