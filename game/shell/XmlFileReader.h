#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a whole data file for the XML loader through the pak-aware file functions. False when
// the file cannot be opened; bytes then stay empty.
bool XmlReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes);
