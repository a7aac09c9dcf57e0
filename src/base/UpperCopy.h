#pragma once
#include <string>
#include <string_view>

// Upper-case copy (ASCII letters); the tokens of a product information text are read on it.
std::string UpperCopy(std::string_view text);
