#pragma once
// The two value types every core function speaks: GBK text and counted bytes.
#include <string>
#include <vector>

using Text = std::string;                  // GBK bytes, no zero byte by convention
using Bytes = std::vector<unsigned char>;  // counted byte array
