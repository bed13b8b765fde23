#pragma once
// One entry per command group; each lives in its own file beside this one.
#include <string>
#include <vector>

namespace cli {

using Command = int (*)(std::vector<std::string> args);

int run_text(std::vector<std::string> args);     // text_command.cpp
int run_json(std::vector<std::string> args);     // json_command.cpp
int run_regex(std::vector<std::string> args);    // regex_command.cpp
int run_cipher(std::vector<std::string> args);   // crypto_command.cpp
int run_rsa(std::vector<std::string> args);      // crypto_command.cpp
int run_rsa2(std::vector<std::string> args);     // crypto_command.cpp
int run_http(std::vector<std::string> args);     // http_command.cpp
int run_script(std::vector<std::string> args);   // script_command.cpp

// codegen SUBJECT: args start after the subject word.
int run_codegen_request(std::vector<std::string> args);  // http_command.cpp
int run_codegen_regex(std::vector<std::string> args);    // regex_command.cpp
int run_codegen_json(std::vector<std::string> args);     // json_command.cpp
int run_codegen_script(std::vector<std::string> args);   // script_command.cpp
int run_codegen_cipher(std::vector<std::string> args);   // crypto_command.cpp

}  // namespace cli
