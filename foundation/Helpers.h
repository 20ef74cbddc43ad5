#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Memory: zeroed blocks whose address is a multiple of 16 (null when memory is exhausted).
void* allocAlignedMem(int size);
void freeAlignedMem(void* pointer);

// Numbers.
int compareDouble(double a, double b, double epsilon);
float enumToFloat(int value, int count, const int* values);
int floatToEnum(float position, int count, const int* values);
float randomFloat(int& state); // one step of the 24-bit LFSR, polynomial 0x11D872B
inline int roundDownToMultipleOfFour(int value) {
    return value & ~3;
}
inline int roundUpToMultipleOfFour(int value) {
    return (value + 3) & ~3;
}

// Number and text conversion.
bool strToFloat(const std::string& text, double& result);
double strToFloatDef(const std::string& text, double defaultValue);
int strToIntDef(const std::string& text, int defaultValue);
std::string intToStr(int value);
std::string floatToStr(double value, const char* format);
std::string dateToStr(const std::tm& date);
int compareText(const std::string& a, const std::string& b);
// The order of a preset tree, which is also the order of its program numbers: in each folder its
// subfolders come before its presets; subfolders named with a leading "_" before the others, each
// by compareText of its name without that "_"; presets by compareText of their names. Names are
// as on disk (a preset's without its extension). Negative, zero or positive, as compareText.
int comparePresetTreeEntries(bool folderA, const std::string& nameA, bool folderB,
                             const std::string& nameB);
// The number a setting holds: decimal digits only, within unsigned; else none.
std::optional<unsigned> parseDecimalSetting(const char* setting);
void splitString(const std::string& text, std::vector<std::string>& parts, char delimiter);

// Paths, with "/" as the delimiter.
char getPathDelimiter();
std::string getFileName(const std::string& path);
std::string stripExtension(const std::string& text);
std::string getFileNameNoExt(const std::string& path);
std::string includeTrailingPathDelimiter(const std::string& path);
std::string excludeTrailingPathDelimiter(const std::string& path);

// Byte order.
int swapByteOrder(int value);
int convertIntelByteOrder(int value);
int convertNetworkByteOrder(int value);

// Brackets around loops that truncate many floats; nothing to do on this platform.
inline int initFloor() {
    return 0;
}
inline void doneFloor(int) {}
