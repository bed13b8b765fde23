#pragma once
// The command groups' tables, each in its own file beside this one. A new group is one function
// here and one line in main.cpp's list.
#include "cli/command_table.h"

namespace cli {

const Group& text_group();    // text_command.cpp
const Group& json_group();    // json_command.cpp
const Group& regex_group();   // regex_command.cpp
const Group& cipher_group();  // crypto_command.cpp
const Group& rsa_group();     // crypto_command.cpp
const Group& rsa2_group();    // crypto_command.cpp
const Group& http_group();    // http_command.cpp
const Group& script_group();  // script_command.cpp

// The rows of `codegen`, each beside the page whose snippet button it clicks.
Command codegen_request_row();  // http_command.cpp
Command codegen_regex_row();    // regex_command.cpp
Command codegen_json_row();     // json_command.cpp
Command codegen_script_row();   // script_command.cpp
Command codegen_cipher_row();   // crypto_command.cpp: a group of its own

}  // namespace cli
