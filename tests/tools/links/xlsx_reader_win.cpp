// The workbook read back on Windows, where Debian's Python cannot run: the zip package is opened here
// (its central directory, entries inflated with zlib) and the first sheet's cells are read with Qt's XML
// reader. Nothing of it is shared with the writer (libxlsxwriter). Fonts are read on Linux only.
#include "xlsx_reader.h"

#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

using Entries = std::map<std::string, std::string>;

// Reads an unsigned little-endian field of width bytes starting at offset at. bytes.at throws if
// the field runs past the data.
std::uint32_t number(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// Inflates raw deflate data (negative window bits, no zlib header, as zip entries store it) in a
// single Z_FINISH call into exactly size bytes. Any other outcome, including a different output
// length, gives nullopt.
std::optional<std::string> inflated(std::string_view deflated, std::size_t size) {
    std::string out(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (result != Z_STREAM_END || stream.total_out != size)
        return std::nullopt;
    return out;
}

// Every entry of the package by name; nullopt when it is not a readable zip file.
std::optional<Entries> unzipped(const std::string& zip) {
    // The end record is at least 22 bytes long, so the search starts 22 bytes before the end and
    // steps back over any trailing comment until the signature matches. Reaching offset 0 without
    // a match means the data is not a zip.
    constexpr std::size_t kEndRecord = 22;
    if (zip.size() < kEndRecord)
        return std::nullopt;
    std::size_t end = zip.size() - kEndRecord;
    while (number(zip, end, 4) != 0x06054b50)
        if (end-- == 0)
            return std::nullopt;
    // The end record holds the entry count at offset 10 and the start of the central directory at
    // offset 16.
    const std::size_t count = number(zip, end + 10, 2);
    std::size_t at = number(zip, end + 16, 4);
    Entries entries;
    for (std::size_t i = 0; i < count; ++i) {
        if (number(zip, at, 4) != 0x02014b50)
            return std::nullopt;
        // Central directory fields: method at 10, packed and unpacked sizes at 20 and 24, name,
        // extra and comment lengths at 28, 30 and 32, local header offset at 42, and the name from
        // 46.
        const std::uint32_t method = number(zip, at + 10, 2);
        const std::size_t packed = number(zip, at + 20, 4), size = number(zip, at + 24, 4);
        const std::size_t nameLength = number(zip, at + 28, 2), extraLength = number(zip, at + 30, 2);
        const std::size_t commentLength = number(zip, at + 32, 2), local = number(zip, at + 42, 4);
        const std::string name = zip.substr(at + 46, nameLength);
        // Data follows the 30-byte local header and the local name and extra fields. Their lengths
        // are read from the local header because they can differ from the central directory's.
        const std::size_t data = local + 30 + number(zip, local + 26, 2) + number(zip, local + 28, 2);
        const std::string_view body = std::string_view(zip).substr(data, packed);
        // Method 0 is stored as is and method 8 is inflated. Any other method, or a failed
        // inflate, rejects the whole package.
        if (method == 0)
            entries[name] = std::string(body);
        else if (const auto content = method == 8 ? inflated(body, size) : std::nullopt)
            entries[name] = *content;
        else
            return std::nullopt;
        // The next central entry follows this one's fixed 46 bytes and its three variable-length
        // parts.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

std::string utf8(QStringView text) {
    return text.toString().toStdString();
}

// Each si element starts a new string, and every t inside it is appended, so text split over
// several runs becomes one string. A t before any si is ignored.
std::vector<std::string> sharedStrings(const std::string& xml) {
    std::vector<std::string> strings;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si")
            strings.emplace_back();
        else if (reader.isStartElement() && reader.name() == u"t" && !strings.empty())
            strings.back() += utf8(reader.readElementText());
    }
    return strings;
}

// "B12" as (12, 2).
std::pair<int, int> rowAndColumn(QStringView reference) {
    // Letters build a base-26 column with A as 1, and digits build a decimal row: "AB3" gives
    // column 1×26+2 = 28 and row 3.
    int column = 0, row = 0;
    for (const QChar character : reference) {
        if (character.isLetter())
            column = column * 26 + (character.toUpper().unicode() - u'A' + 1);
        else
            row = row * 10 + character.digitValue();
    }
    return {row, column};
}

// Grows rows and cells as needed, padding with empty cells, then stores the cell at its 1-based
// row and column.
void put(ReadWorkbook& workbook, std::pair<int, int> at, ReadWorkbook::Cell cell) {
    auto& rows = workbook.rows;
    if (rows.size() < static_cast<std::size_t>(at.first))
        rows.resize(static_cast<std::size_t>(at.first));
    auto& cells = rows[static_cast<std::size_t>(at.first - 1)];
    if (cells.size() < static_cast<std::size_t>(at.second))
        cells.resize(static_cast<std::size_t>(at.second), {"empty", {}});
    cells[static_cast<std::size_t>(at.second - 1)] = std::move(cell);
}

// The position and t attribute of the last c element apply to the v or inline t that follows it in
// the document.
void readCells(const std::string& xml, const std::vector<std::string>& strings, ReadWorkbook& workbook) {
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::pair<int, int> at{0, 0};
    QString type;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == u"dimension") {
            // The rows the sheet says it spans, as openpyxl reports them.
            const QStringView range = reader.attributes().value(QLatin1String("ref"));
            // Only the part after ':' is used, the bottom-right corner, so the rows vector reaches
            // the sheet's last row even when it holds no values.
            put(workbook, rowAndColumn(range.mid(range.indexOf(u':') + 1)), {"empty", {}});
        } else if (reader.name() == u"c") {
            at = rowAndColumn(reader.attributes().value(QLatin1String("r")));
            type = reader.attributes().value(QLatin1String("t")).toString();
            // Each c is stored as empty first, so a cell without a value still exists in its row.
            put(workbook, at, {"empty", {}});
        } else if (reader.name() == u"v") {
            const std::string value = utf8(reader.readElementText());
            // "s" is an index into the shared strings (strings.at throws on a bad index), "str" is
            // literal text, no type or "n" is a number, and anything else is "other".
            if (type == u"s")
                put(workbook, at, {"s", strings.at(std::stoul(value))});
            else if (type == u"str")
                put(workbook, at, {"s", value});
            else if (type.isEmpty() || type == u"n")
                put(workbook, at, {"n", value});
            else
                put(workbook, at, {"other", value});
        } else if (reader.name() == u"t" && type == u"inlineStr") {
            put(workbook, at, {"s", utf8(reader.readElementText())});
        }
    }
}

} // namespace

std::optional<ReadWorkbook> readWorkbook(const std::filesystem::path& path, int) {
    // The whole file is read into memory. An unreadable file gives an empty string, which unzipped
    // rejects as shorter than an end record.
    std::ifstream file(path, std::ios::binary);
    const std::string zip{std::istreambuf_iterator<char>(file), {}};
    const auto entries = unzipped(zip);
    if (!entries || !entries->contains("xl/workbook.xml") || !entries->contains("xl/worksheets/sheet1.xml")) {
        ADD_FAILURE() << "not a workbook: " << path;
        return std::nullopt;
    }
    ReadWorkbook workbook;
    // Sheet names are taken from workbook.xml in document order, but only sheet1.xml has its cells
    // read.
    QXmlStreamReader sheets(QByteArray::fromStdString(entries->at("xl/workbook.xml")));
    while (!sheets.atEnd())
        if (sheets.readNext() == QXmlStreamReader::StartElement && sheets.name() == u"sheet")
            workbook.sheets.push_back(utf8(sheets.attributes().value(QLatin1String("name"))));
    // Without a shared-strings entry the table is empty, so any "s" cell would make strings.at
    // throw.
    const auto strings = entries->contains("xl/sharedStrings.xml")
                             ? sharedStrings(entries->at("xl/sharedStrings.xml"))
                             : std::vector<std::string>{};
    readCells(entries->at("xl/worksheets/sheet1.xml"), strings, workbook);
    return workbook;
}
