#pragma once

// What the workbook tests share: rows to export and the test's folder.

#include "tools/links/link_workbook.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline const std::string kOldWorkbook = "an older workbook the user still has";

inline links::LinkRows rowsOf(const std::vector<std::string>& ids,
                              links::LinkTemplate link = {"https://shop.test/item.htm?id=", ""}) {
    auto text = std::make_shared<links::IdText>();
    for (const std::string& id : ids)
        text->addLine(id);
    return {links::IdRows(text), std::move(link)};
}

// `count` rows with distinct IDs, without a string per row.
inline links::LinkRows manyRows(std::size_t count) {
    auto text = std::make_shared<links::IdText>();
    text->text.reserve(count * 13);
    for (std::size_t i = 0; i < count; ++i)
        text->addLine(std::to_string(600000000000 + i));
    return {links::IdRows(text), {"https://shop.test/item.htm?id=", ""}};
}

class LinkWorkbookTest : public testing::Test {
protected:
    std::filesystem::path target() const {
        const std::string_view name = links::kWorkbookFileName;
        return m_directory.path() / std::u8string(name.begin(), name.end());
    }

    // Only the target may be left in the directory: no temporary or scratch file.
    std::vector<std::string> filesInDirectory() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory.path())) {
            const std::u8string name = entry.path().filename().u8string();
            names.emplace_back(name.begin(), name.end());
        }
        return names;
    }

    TemporaryDirectory m_directory;
};
