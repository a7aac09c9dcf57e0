#pragma once
// The SHA-256 of a file, as the installation history names the package it installed.
#include <string>

// Lower-case hexadecimal digest; empty when the file cannot be read whole.
std::string Sha256OfFile(const std::string& path);
