// File looks: fonts copied as they are, and the bitmap font baked from a
// TrueType font. Both write through a temporary name and a rename.
#include <filesystem>
#include <fstream>

#include "asset_error.h"
#include "bmfont.h"
#include "looks.h"
#include "palette.h"
#include "png_io.h"

namespace assetgen {

namespace fs = std::filesystem;

namespace {

// Produces the assets that are not painted: a copied font, or a baked font made of a text
// description and a PNG page. Content goes to a ".part" name first and is then renamed, so a
// reader of the final name does not meet a half-written file. The baked font checks its numbers
// and page name before building anything. It saves the page before the description, so a new
// description points at a page that is already there.
void writeTextFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".part";
    {
        // Binary mode keeps line ends as they are on every platform. The enclosing block closes
        // the stream before the rename, since Windows may refuse to rename an open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw AssetError("cannot write " + path);
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) throw AssetError("cannot write " + path + ": " + ec.message());
}

}  // namespace

void lookCopy(const AssetEntry& e, const std::string& outputPath, FontLibrary& fonts) {
    // Goes through the font library, so "from" can use a font name that the manifest has aliased
    // to a file.
    const std::string from = fonts.fileFor(e.params.text("from", ""));
    if (from.empty()) throw AssetError(e.name + ": \"from\" names the file to copy");
    std::error_code ec;
    // The overload with an error code returns false for a missing path without throwing; a folder
    // is refused as well.
    if (!fs::is_regular_file(from, ec)) throw AssetError(e.name + ": " + from + " does not exist");
    const std::string temp = outputPath + ".part";
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    // The rename is skipped after a failed copy, which keeps the copy's error for the shared check
    // below.
    if (!ec) fs::rename(temp, outputPath, ec);
    if (ec) throw AssetError(e.name + ": cannot copy " + from + ": " + ec.message());
}

void lookBitmapFont(const AssetEntry& e, const std::string& outputPath, FontLibrary& fonts) {
    const Params& p = e.params;
    const int size = p.integer("size", 48);
    if (size < 6 || size > 256) throw AssetError(e.name + ": \"size\" must be from 6 to 256");
    // An entry called "fonts/title.fnt" gets the page "title.png" by default.
    const std::string pageName = p.text("page", fs::path(e.name).stem().string() + ".png");
    // The page is saved in the description's own folder, so a name with a slash would put it
    // elsewhere.
    if (!isSafeRelativePath(pageName) || pageName.find('/') != std::string::npos)
        throw AssetError(e.name + ": \"page\" must be a plain file name beside the font");
    BitmapFontStyle style;
    style.first = p.integer("first", style.first);
    style.last = p.integer("last", style.last);
    // The outer bounds and the order are tested before the subtraction, so the difference stays
    // small and positive and cannot overflow.
    if (style.first < 32 || style.last > 0x10ffff || style.first > style.last || style.last - style.first > 1000)
        throw AssetError(e.name + ": \"first\"..\"last\" must be a range of at most 1000 characters from 32");
    style.outline = p.number("outline", style.outline);
    style.outlineAlpha = p.number("outlineAlpha", style.outlineAlpha);
    style.outlineColor = p.color("outlineColor", palette::kInk);
    style.shadowOffset = p.integer("shadowOffset", style.shadowOffset);
    style.shadowBlur = p.integer("shadowBlur", style.shadowBlur);
    style.shadowAlpha = p.number("shadowAlpha", style.shadowAlpha);
    if (style.outline < 0 || style.outline > 8 || style.shadowOffset < 0 || style.shadowOffset > 8 || style.shadowBlur < 0 ||
        style.shadowBlur > 8)
        throw AssetError(e.name + ": outline and shadow sizes must be from 0 to 8 px");
    // Asked for after the checks, so the font is not loaded at a size outside 6..256.
    const Font& ttf = fonts.get(p.text("font", "bold"), size);
    const BuiltFont built = buildBitmapFont(ttf, p.text("face", ttf.family()), size, pageName, style);
    savePng(built.page, (fs::path(outputPath).parent_path() / pageName).string());
    writeTextFile(outputPath, writeFnt(built.font));
}

}  // namespace assetgen
