#pragma once
// Writing pictures: RGBA rows, top row first, to a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace rr {

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);
// Reads a PNG back as RGBA rows, top row first (tests and tools). False for anything else.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba);

}  // namespace rr
