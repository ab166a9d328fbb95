// Cases for scripts/check-narrow-paths: each line ending in "flagged" must be reported, no other.
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

constexpr std::string_view kFileName = "商品链接.xlsx";

std::string shownName(const fs::path& path);
fs::path pathOf(std::string_view utf8); // a declaration: its parameter is no value
fs::path nameOf(const std::string& utf8);

void cases(const fs::path& directory, const std::string& name, const char* raw, std::wstring wide) {
    fs::path a = directory / std::string(kFileName); // flagged
    fs::path b = directory / "商品ID.txt"; // flagged
    fs::path c = directory / name; // flagged
    fs::path d(name); // flagged
    fs::path e = raw; // flagged
    fs::path f = fs::path(name.substr(1)); // flagged
    fs::path g = directory / kFileName; // flagged
    fs::path h = directory / shownName(directory); // flagged
    fs::path i = directory / directory.filename().string(); // flagged
    fs::exists(directory / "a" / name); // flagged
    a.replace_filename(std::string_view("表.xlsx")); // flagged
    fs::path j = directory / std::move(name); // flagged

    fs::path ok1 = directory / "sheet1.xml";
    fs::path ok2 = directory / u8"商品链接.xlsx";
    fs::path ok3 = directory / L"商品链接.xlsx";
    fs::path ok4 = directory / wide;
    fs::path ok5 = directory / pathOf(name);
    fs::path ok6 = directory / fs::path(std::u8string(u8"表"));
    fs::path ok7 = directory / directory.filename();
    fs::path ok8 = directory / name.size(); // not text (and no path), but not narrow text either
    int half = static_cast<int>(name.size()) / 2;
    fs::path ok9 = directory / fs::path(raw).filename(); // NOLINT(narrow-path): the reason goes here
    // NOLINT(narrow-path): or on the line before
    fs::path ok10 = directory / name;
    // fs::path commented = directory / name;
    const char* text = "directory / name";
#ifndef _WIN32
    fs::path posix = directory / name;
#else
    fs::path windows = directory / name; // flagged
#endif
#ifdef _WIN32
    fs::path windows2 = directory / raw; // flagged
#else
    fs::path posix2 = directory / raw;
#endif
    (void)half;
    (void)text;
}
