// The crypto pages' buttons on the command line: the same core calls, the same texts.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_common.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "codec/qt_text.h"
#include "crypto/cipher.h"
#include "crypto/crypto_actions.h"
#include "crypto/crypto_codegen.h"
#include "foundation/snippet.h"

namespace cli {
namespace {

// Takes --alg out of args and turns its word into an algorithm. When it is absent or the word is
// unknown, it fills error and returns false, so callers can report the failure or hold it back.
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

// Parses the value with std::stoi and requires that every character was consumed. For example, "3"
// gives 3, while "3x" stops after one of its two characters and is rejected. A number too large
// for an int makes stoi throw, and the catch below takes that case too.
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
  // The order decides which message a user sees first: an option left without its value, then an
  // unknown option, then the first stray operand. Handlers call this only after taking every
  // option they declare, because rest() holds only what nobody took.
  if (args.missing_value()) return "an option is missing its value";
  if (auto e = args.leftover_error(); !e.empty()) return e;
  if (!args.rest().empty()) return "unexpected argument: " + args.rest().front();
  return {};
}

// An absent option gives an empty Text, so an omitted --iv and an empty --iv value reach the core
// the same way.
Text optional_text(const std::optional<std::string>& v) { return v ? option_text(*v) : Text(); }

// Prints a result, or its failure on standard error with exit status 1.
int print_result(const Io& io, const crypto::CryptoResult& result) {
  // fail prints the message on stderr and returns 1, which becomes the exit status.
  if (result.failed()) return fail(result.error);
  write_output(io, result.text);
  return 0;
}

// The key options of a cipher call: --key (with --iv) or --passphrase, never both.
struct KeyOptions {
  // Each field stays nullopt when its option is absent. For example, --key with no --iv passes
  // problem(), and --passphrase with --iv fails it.
  std::optional<std::string> key, iv, passphrase;
  std::string problem() const {
    if (passphrase && (key || iv)) return "--passphrase takes the place of --key and --iv";
    if (!passphrase && !key) return "--key (or --passphrase) is required";
    return {};
  }
};

// The fields are filled in order, and each value() call removes its option and value from args
// before leftovers checks what remains.
KeyOptions key_options(Args& args) { return {args.value("--key"), args.value("--iv"), args.value("--passphrase")}; }

// The check boxes of the precise group, the same for the operation and its snippet.
void precise_flags(Args& args, crypto::PreciseRequest& r) {
  // Each flag is false when absent and is removed from args when present. These calls must come
  // before leftovers, or the flags would be reported as unknown options.
  r.decrypt = args.flag("--decrypt");
  r.data_hex = args.flag("--data-hex");
  r.key_hex = args.flag("--key-hex");
  r.iv_hex = args.flag("--iv-hex");
  r.result_hex = args.flag("--result-hex");
}

void precise_keys(const KeyOptions& keys, crypto::PreciseRequest& r) {
  // Under a passphrase, r.key carries the passphrase text and r.passphrase marks it as one.
  // problem() has already rejected --iv alongside it, so r.iv stays empty in that case.
  r.passphrase = keys.passphrase.has_value();
  r.key = optional_text(r.passphrase ? keys.passphrase : keys.key);
  r.iv = optional_text(keys.iv);
}

// The data of a cipher call, read as read_input reads it but kept where its bytes already are the
// text (bytes under --gbk, or UTF-8 that is plain ASCII), so that big input is held once.
Text cipher_input(const Io& io) {
  // --text goes through read_input's usual conversion; only standard input takes the single-buffer
  // path below.
  if (io.text) return read_input(io);
  RawInput input;
  if (!input.read_stdin()) {
    std::fprintf(stderr, "moheng-cli: cannot read standard input: %s\n", std::strerror(errno));
    std::exit(1);
  }
  const std::string_view bytes = input.view();
  // Bytes below 0x80 read the same in UTF-8 and GBK, so all-ASCII input needs no conversion.
  // take() then moves the buffer out instead of copying it. Any other input is converted from
  // UTF-8.
  if (io.gbk || std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return input.take();
  }
  return codec::gbk(bytes);
}

int one_call(Call& c) {
  Args& args = c.args;
  const Io& io = c.io;
  crypto::CipherCall call;
  // find_row sends only the two words "encrypt" and "decrypt" to this row, so any word other than
  // encrypt means decrypt.
  call.direction = c.word == "encrypt" ? crypto::Direction::Encrypt : crypto::Direction::Decrypt;
  std::string error;
  // Because of short-circuiting, only the first bad option is reported. The options after it stay
  // in args, which does not matter because the function returns here.
  if (!algorithm_option(args, call.algorithm, error) || !index_option(args, "--mode", call.mode, error) ||
      !index_option(args, "--padding", call.padding, error)) {
    return usage_error(error);
  }
  const KeyOptions keys = key_options(args);
  // Both hex flags must be taken before leftovers, which would otherwise count them as unknown
  // options.
  call.key_is_hex = args.flag("--hex-key");
  call.iv_is_hex = args.flag("--hex-iv");
  // Unknown options and stray words are reported before the key rule is checked.
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (auto e = keys.problem(); !e.empty()) return usage_error(e);
  // With a passphrase, call.key and call.iv stay empty; without one, problem() has guaranteed that
  // --key is present.
  if (keys.passphrase) {
    call.passphrase = option_text(*keys.passphrase);
  } else {
    call.key = option_text(*keys.key);
    call.iv = optional_text(keys.iv);
  }
  // The result goes out as it is made: ASCII (all of the Base64, and most plaintexts) needs no
  // conversion on its way.
  Text failure;
  // run_cipher_to hands over the result in pieces. Pieces it marks as ASCII are written raw
  // because they are the same bytes in either encoding. The other pieces go through write_output,
  // which converts them to UTF-8 unless --gbk is set.
  const bool ok = crypto::run_cipher_to(call, cipher_input(io), failure, [&io](const Text& piece, bool ascii) {
    if (ascii) {
      write_stdout(piece);
    } else {
      write_output(io, piece);
    }
  });
  // Pieces written before a failure stay on standard output; the failure reason goes to stderr
  // with status 1.
  if (!ok) return fail(failure);
  // The streamed pieces are still in the output buffer, so they are flushed before a successful
  // return.
  flush_stdout();
  return 0;
}

int search(Call& c) {
  Args& args = c.args;
  const Io& io = c.io;
  crypto::Algorithm algorithm;
  std::string error;
  // An unknown or missing --alg is recorded here but reported only after the encrypt/decrypt word
  // has been checked, so a missing word is the first complaint.
  const bool known_algorithm = algorithm_option(args, algorithm, error);
  auto data = args.value("--data"), key = args.value("--key"), iv = args.value("--iv"),
       expect = args.value("--expect");
  // Only leftover_error is used here, because rest() rightly holds the encrypt or decrypt word,
  // which the general leftovers check would reject as a stray argument.
  if (auto e = args.leftover_error(); !e.empty()) return usage_error(e);
  const std::vector<std::string>& words = args.rest();
  if (words.empty() || (words[0] != "encrypt" && words[0] != "decrypt")) {
    return usage_error("cipher search takes encrypt or decrypt");
  }
  if (words.size() > 1) return usage_error("unexpected argument: " + words[1]);
  if (!known_algorithm) return usage_error(error);
  const crypto::Direction direction = words[0] == "encrypt" ? crypto::Direction::Encrypt : crypto::Direction::Decrypt;
  if (!data || !key || !expect) return usage_error("cipher search needs --data, --key and --expect");
  // Each log line the search reports is collected with CRLF after it, and the whole log is written
  // in one go when the search ends.
  Text log;
  const crypto::SearchOutcome outcome =
      crypto::cipher_search(algorithm, direction, option_text(*data), option_text(*key), optional_text(iv),
                            option_text(*expect), [&](const Text& line) {
                              log += line;
                              log += "\r\n";
                            });
  // The log is printed even when the search ends with an error, so the lines before the failure
  // are kept.
  write_output(io, log);
  if (!outcome.error.empty()) return fail(outcome.error);
  // An error overrides the outcome; otherwise the exit status is 0 for a match and 1 when none was
  // found.
  return outcome.found ? 0 : 1;
}

int precise(Call& c) {
  Args& args = c.args;
  const Io& io = c.io;
  auto item = args.value("--item");
  const KeyOptions keys = key_options(args);
  crypto::PreciseRequest r;
  precise_flags(args, r);
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  // The missing --item check comes after leftovers, so unknown options and stray words are
  // reported first.
  if (!item) return usage_error("cipher precise needs --item");
  if (auto e = keys.problem(); !e.empty()) return usage_error(e);
  r.item = option_text(*item);
  precise_keys(keys, r);
  // The whole input is read and converted only after every option has been checked, so a usage
  // error never waits on standard input.
  r.data = read_input(io);
  return print_result(io, crypto::precise_operation(r));
}

int rsa_encrypt(Call& c) {
  Args& args = c.args;
  const Io& io = c.io;
  auto key = args.value("--key"), file = args.value("--key-file");
  const bool hex = args.flag("--hex");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  // Exactly one key source is allowed: giving both options or neither is a usage error.
  if (key.has_value() == file.has_value()) return usage_error("rsa encrypt needs one of --key and --key-file");
  Text key_text;
  if (key) {
    key_text = option_text(*key);
  } else {
    // The file is read whole in binary mode, so the key's line breaks and any other bytes reach
    // the key text unchanged.
    std::ifstream f(*file, std::ios::binary);
    if (!f) return usage_error("cannot read the key file: " + *file);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Under --gbk the file's bytes are taken as GBK as they are; otherwise they are treated as
    // UTF-8 and converted, like an option value.
    key_text = io.gbk ? bytes : option_text(bytes);
  }
  crypto::CryptApi api;
  // The last argument is true for Base64 output, so it is the inverse of --hex, which asks for
  // hexadecimal.
  return print_result(io, crypto::rsa_action(api, read_input(io), key_text, !hex));
}

int rsa2_encrypt(Call& c) {
  Args& args = c.args;
  const Io& io = c.io;
  auto exponent = args.value("--exponent"), modulus = args.value("--modulus");
  const bool base64 = args.flag("--base64");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  if (!exponent || !modulus) return usage_error("rsa2 encrypt needs --exponent and --modulus");
  crypto::CryptApi api;
  // Unlike rsa, the flag here is passed as it is, because --base64 itself asks for Base64.
  return print_result(io, crypto::rsa2_action(api, read_input(io), option_text(*exponent), option_text(*modulus), base64));
}

int codegen_search(Call& c) {
  Args& args = c.args;
  const std::string& command = c.word;
  crypto::SearchSnippetRequest r;
  // The row answers to encrypt and decrypt, so the word that chose it sets the direction of the
  // snippet.
  r.decrypt = command == "decrypt";
  std::string error;
  // An --alg problem returns at once, before the other options are read or leftovers is checked.
  if (!algorithm_option(args, r.algorithm, error)) return usage_error(error);
  auto data = args.value("--data"), key = args.value("--key"), iv = args.value("--iv"),
       mode = args.value("--mode-name"), padding = args.value("--padding-name"), settings = args.value("--settings"),
       expect = args.value("--expect");
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  // --settings and --expect may be left out; optional_text then gives them as empty texts.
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
  return print_result(c.io, crypto::search_snippet(r));
}

int codegen_precise(Call& c) {
  Args& args = c.args;
  auto item = args.value("--item"), data = args.value("--data"), result = args.value("--result");
  const KeyOptions keys = key_options(args);
  crypto::PreciseRequest r;
  precise_flags(args, r);
  if (auto e = leftovers(args); !e.empty()) return usage_error(e);
  // This check is stricter than problem() for the key form: without a passphrase, both --key and
  // --iv are required. Some other mixes still pass here; for example, --passphrase P --key K
  // passes this check and is then rejected by problem().
  if (!item || !data || (!keys.passphrase && (!keys.key || !keys.iv))) {
    return usage_error("codegen cipher precise needs --item, --data and --key with --iv (or --passphrase)");
  }
  if (auto e = keys.problem(); !e.empty()) return usage_error(e);
  r.item = option_text(*item);
  r.data = option_text(*data);
  precise_keys(keys, r);
  // --result is optional and becomes an empty text when it is absent.
  return print_result(c.io, crypto::precise_snippet(r, optional_text(result)));
}

// The two RSA snippet buttons: rsa with its Base64 box, rsa2 with its own.
int codegen_rsa(Call& c) {
  // One handler serves both snippet rows; the word that chose the row decides which flag is read
  // and which snippet is made.
  const bool rsa = c.word == "rsa";
  // For rsa, a clear --hex means Base64, so the flag is inverted below. For rsa2, --base64 is
  // passed through unchanged.
  const bool flag = c.args.flag(rsa ? "--hex" : "--base64");
  if (auto e = leftovers(c.args); !e.empty()) return usage_error(e);
  const Text address = app::module_download_address();
  // Both snippets receive the same download address.
  write_output(c.io, rsa ? crypto::rsa_snippet(!flag, address) : crypto::rsa2_snippet(flag, address));
  return 0;
}

// The shared Option constants give every row that lists them the same name, value label and help
// text.
const Option kAlg{"--alg", "AES|DES|3DES", "the block cipher"};
// The index is stored as a plain int in the call; index_option does not compare it with the list
// in the help text.
const Option kMode{"--mode", "M", "the mode's index: 0 CBC, 1 ECB, 2 CFB, 3 OFB, 4 CTR, 5 CTRGladman"};
const Option kPadding{"--padding", "P",
                      "the padding's index: 0 Pkcs7, 1 NoPadding, 2 ZeroPadding, 3 Iso10126, 4 Iso97971, "
                      "5 AnsiX923"};
const Option kPassphrase{"--passphrase", "P",
                         "the CryptoJS passphrase form in place of --key and --iv: key and IV derived from P "
                         "and a salt with MD5; the ciphertext is Base64 of \"Salted__\", the salt and the "
                         "encrypted bytes"};
// The check boxes of the precise group, shared by the operation and its snippet.
const std::vector<Option> kPreciseBoxes{
    {"--decrypt", "", "decrypts (the group encrypts by default)"},
    {"--data-hex", "", "the data is hexadecimal"},
    {"--key-hex", "", "the key is hexadecimal"},
    {"--iv-hex", "", "the IV is hexadecimal"},
    {"--result-hex", "", "the result is hexadecimal (Base64 by default)"},
};
const Option kItem{"--item", "ITEM", "the selected text of 组合框_精准模式, such as AES/#Mode_CBC/#Pkcs7Padding"};

}  // namespace

// The table is built on the first call as a function-local static, and every later call returns
// the same object.
const Group& cipher_group() {
  static const Group group{
      "cipher",
      "The symmetric ciphers of the crypto page.",
      {
          {"encrypt|decrypt",
           "--alg AES|DES|3DES --mode M --padding P (--key K [--iv V] [--hex-key] [--hex-iv] | --passphrase P)",
           "one call of the cipher service on the input; prints the result (Base64 when encrypting). "
           "Decrypting data without the \"Salted__\" header under --passphrase exits 1.",
           {kAlg, kMode, kPadding, {"--key", "K", "the key"}, {"--iv", "V", "the IV (modes other than ECB)"},
            {"--hex-key", "", "K is hexadecimal"}, {"--hex-iv", "", "V is hexadecimal"}, kPassphrase},
           {"moheng-cli cipher encrypt --alg AES --mode 0 --padding 0 --key 1234567890abcdef --iv abcdef1234567890 "
            "--text hello",
            "moheng-cli cipher decrypt --alg AES --mode 0 --padding 0 --key 1234567890abcdef --iv abcdef1234567890 "
            "--text 'lHmhQSLj/3y7tkoSCBhwmw=='",
            "echo -n hello | moheng-cli cipher encrypt --alg AES --mode 0 --padding 0 --passphrase secret"},
           one_call},
          {"search", "encrypt|decrypt --alg AES|DES|3DES --data D --key K [--iv V] --expect E",
           "the 加密遍历/解密遍历 buttons: the search over modes and paddings, then over key and IV read as "
           "UTF-8, GBK, hex and Base64 text, the key zero-padded, hexadecimal ciphertext and the passphrase "
           "form; prints its log, exit 1 without a match",
           {kAlg, {"--data", "D", "the plaintext (encrypt) or ciphertext (decrypt)"}, {"--key", "K", "the key"},
            {"--iv", "V", "the IV"}, {"--expect", "E", "the result to find"}},
           {"moheng-cli cipher search encrypt --alg AES --data hello --key 1234567890abcdef --iv abcdef1234567890 "
            "--expect 'OuG/HtvQGRTDeeep6ZO/WQ=='"},
           search, false},
          {"precise", "--item ITEM (--key K [--iv V] | --passphrase P) [--decrypt] [--data-hex] [--key-hex] [--iv-hex] "
                      "[--result-hex]",
           "the 操作 button of the precise group with the input as 编辑框_精准原文; prints 编辑框_精准结果",
           joined({kItem, {"--key", "K", "the key"}, {"--iv", "V", "the IV"}, kPassphrase}, kPreciseBoxes),
           {"moheng-cli cipher precise --item 'AES/#Mode_CBC/#Pkcs7Padding' --key 1234567890abcdef "
            "--iv abcdef1234567890 --text hello"},
           precise},
      },
      {},
      "A failure of the cipher engine exits 1 with its reason on standard error (should it fail part of\n"
      "the way through an encryption, what was printed before is incomplete).",
  };
  // Aggregate order matters in the rows above: name, usage, about, options, examples, handler,
  // then reads_input. The search row sets reads_input to false, so its help omits --text.
  return group;
}

// The rsa group has a single row, encrypt.
const Group& rsa_group() {
  static const Group group{
      "rsa",
      "The RSA group of the crypto page.",
      {
          {"encrypt", "(--key TEXT | --key-file FILE) [--hex]",
           "the RSA计算 button with the input as plaintext; prints Base64, or hexadecimal with --hex",
           {{"--key", "TEXT", "the public key: PEM, or its Base64 body"},
            {"--key-file", "FILE", "a file holding the public key"},
            {"--hex", "", "选择框_base1 clear: hexadecimal output"}},
           {"moheng-cli rsa encrypt --key-file public.pem --text hello",
            "moheng-cli rsa encrypt --hex --text hello --key "
            "'MFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBALWbfGLqxEjJm9BzPCzugvXxmatEQ//QX7Ci2Zxewth2vwgbXCFvXEjojefwE93v6S4AZ2eeY67B1/"
            "ivr5vEDeMCAwEAAQ=='"},
           rsa_encrypt},
      },
      {},
      "A key that cannot be used (unreadable, exponent wider than 32 bits, below 3 or even) or a\n"
      "plaintext longer than the key takes exits 1 with the reason on standard error.",
  };
  return group;
}

// The rsa2 group has a single row, encrypt, which takes its key as exponent and modulus instead of
// as PEM text.
const Group& rsa2_group() {
  static const Group group{
      "rsa2",
      "The RSA2 group of the crypto page: a key given as exponent and modulus.",
      {
          {"encrypt", "--exponent E --modulus HEX [--base64]",
           "the RSA2计算 button with the input as plaintext; prints hexadecimal, or Base64 with --base64",
           {{"--exponent", "E", "the public exponent, a decimal number (such as 65537)"},
            {"--modulus", "HEX", "the modulus in hexadecimal"},
            {"--base64", "", "选择框_base64 ticked: Base64 output"}},
           {"moheng-cli rsa2 encrypt --exponent 65537 --text hello --modulus "
            "B59B7C62EAC448C99BD0733C2CEE82F5F199AB4443FFD05FB0A2D99C5EC2D876BF081B5C216F5C48E88DE7F013DDEFE92E0067679E63"
            "AEC1D7F8AFAF9BC40DE3"},
           rsa2_encrypt},
      },
      {},
      "Blanks and line breaks in E and HEX are skipped. An exponent that does not fit 32 bits, is\n"
      "below 3 or even, or a modulus that is not hexadecimal exits 1 with the reason.",
  };
  return group;
}

// Because the row carries a group, run_group recurses into that group with the words after
// "cipher" and never calls a handler of this row. All four nested rows set reads_input to false,
// so their help lists only --gbk among the common options.
Command codegen_cipher_row() {
  Command row;
  row.name = "cipher";
  row.group = std::make_shared<const Group>(Group{
      "codegen cipher",
      "The crypto page's snippet buttons.",
      {
          {"encrypt|decrypt",
           "--alg AES|DES|3DES --data D --key K --iv V --mode-name NAME --padding-name NAME [--settings TEXT] "
           "[--expect E]",
           "按钮_加密代码 / 按钮_解密代码, with the mode and padding named as 编辑框_mode / 编辑框_padding hold them",
           {kAlg, {"--data", "D", "the data"}, {"--key", "K", "the key"}, {"--iv", "V", "the IV"},
            {"--mode-name", "NAME", "the mode as the search names it, such as #MODE_CBC"},
            {"--padding-name", "NAME", "the padding as the search names it, such as #PKCS7PADDING"},
            {"--settings", "TEXT",
             "what the search reports after the mode and padding, such as \"密钥=Hex IV=UTF8 密文=Base64\" "
             "or \"口令 密文=Base64\""},
            {"--expect", "E", "the expected result, whose salt an encryption in the passphrase form needs"}},
           {"moheng-cli codegen cipher encrypt --alg AES --data hello --key 1234567890abcdef --iv abcdef1234567890 "
            "--mode-name '#MODE_CBC' --padding-name '#PKCS7PADDING'"},
           codegen_search, false},
          {"precise",
           "--item ITEM --data D (--key K --iv V | --passphrase P [--result R]) [--decrypt] [--data-hex] [--key-hex] "
           "[--iv-hex] [--result-hex]",
           "按钮_生成AES精准代码: the snippet of the precise group's operation",
           joined({kItem, {"--data", "D", "the data"}, {"--key", "K", "the key"}, {"--iv", "V", "the IV"}, kPassphrase,
                   {"--result", "R", "the result of the operation, whose salt an encryption under a passphrase needs"}},
                  kPreciseBoxes),
           {"moheng-cli codegen cipher precise --item 'AES/#Mode_CBC/#Pkcs7Padding' --data hello "
            "--key 1234567890abcdef --iv abcdef1234567890"},
           codegen_precise, false},
          {"rsa", "[--hex]", "the RSA snippet button", {{"--hex", "", "选择框_base1 clear: hexadecimal output"}},
           {"moheng-cli codegen cipher rsa --hex"}, codegen_rsa, false},
          {"rsa2", "[--base64]", "the RSA2 snippet button", {{"--base64", "", "选择框_base64 ticked: Base64 output"}},
           {"moheng-cli codegen cipher rsa2"}, codegen_rsa, false},
      },
  });
  // The usage shows that the word after "cipher" must name one of the nested group's commands.
  row.usage = "COMMAND";
  row.about = "the crypto page's snippet buttons";
  return row;
}

}  // namespace cli
