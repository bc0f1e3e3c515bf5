// The engine's own PDF writer: pages of laid-out items written as PDF content
// streams, each font embedded as a TrueType subset of the glyphs used.
#include "report/pdf_writer.h"

#include <QByteArray>
#include <QFont>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/datetime.h"
#include "core/format.h"
#include "report/qt_internal.h"

namespace report::detail {

namespace {

// Converts layout units to PDF points, 72 to the inch. Coordinates, rectangle sizes and line
// widths are multiplied by it on their way out, while font sizes are written as they stand,
// already in points.
constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;

// ---------------------------------------------------------------- bytes

std::uint16_t be16(std::string_view t, std::size_t at) {
    // A read past the end gives 0 instead of failing, so the table parsers below can follow
    // offsets from a damaged font and meet zeros. The casts through uint8_t keep bytes above 0x7F
    // from being sign-extended.
    if (at + 2 > t.size()) return 0;
    return std::uint16_t((std::uint8_t(t[at]) << 8) | std::uint8_t(t[at + 1]));
}
std::uint32_t be32(std::string_view t, std::size_t at) {
    if (at + 4 > t.size()) return 0;
    return (std::uint32_t(std::uint8_t(t[at])) << 24) | (std::uint32_t(std::uint8_t(t[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(t[at + 2])) << 8) | std::uint32_t(std::uint8_t(t[at + 3]));
}
void put16(std::string& s, std::uint32_t v) {
    s += char((v >> 8) & 0xFF);
    s += char(v & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}
void set16(std::string& s, std::size_t at, std::uint32_t v) {
    // A write that would run past the end is dropped whole, and the string never grows here.
    // Patching therefore needs the bytes to have been appended before.
    if (at + 2 > s.size()) return;
    s[at] = char((v >> 8) & 0xFF);
    s[at + 1] = char(v & 0xFF);
}
void set32(std::string& s, std::size_t at, std::uint32_t v) {
    set16(s, at, v >> 16);
    set16(s, at + 2, v & 0xFFFF);
}
// Sums the table as big-endian 32-bit words, wrapping on overflow, and pads the last word with
// zero bytes. The five bytes 41 42 43 44 45 give 0x41424344 + 0x45000000 = 0x86424344. Because of
// the padding, a table gives the same sum before and after it is filled up to four bytes.
std::uint32_t checksum(std::string_view t) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < t.size(); i += 4) {
        std::uint32_t w = 0;
        for (std::size_t k = 0; k < 4; ++k) w = (w << 8) | (i + k < t.size() ? std::uint8_t(t[i + k]) : 0u);
        sum += w;
    }
    return sum;
}

// The binary-search fields of a TrueType table of `count` entries of `size`
// bytes: search range, entry selector and range shift.
void putSearchRange(std::string& s, std::size_t count, std::uint32_t size) {
    // Finds the largest power of two not above `count`. With 11 entries of 16 bytes, power is 8
    // and log 3, so the fields are 128, 3 and 176 - 128 = 48. A count of 0 would leave power at 1
    // and make the last field wrap; the callers pass at least 1.
    std::uint32_t power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    put16(s, power * size);
    put16(s, log);
    put16(s, std::uint32_t(count) * size - power * size);
}

// A number as PDF content writes it: at most three decimals, no exponent.
void num(std::string& s, double v) {
    // Works on whole thousandths, so rounding happens once and no floating-point formatting or
    // locale is involved. -1.25 becomes -1250 and is written "-1.25"; -0.0004 rounds to 0 first
    // and comes out as "0" without a sign.
    long long m = std::llround(v * 1000.0);
    if (m < 0) {
        s += '-';
        m = -m;
    }
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, m / 1000).ptr;
    // Trailing zeros are left off: a fraction of 50 gives ".05", 500 gives ".5", and 0 writes no
    // point at all.
    if (const int frac = int(m % 1000); frac != 0) {
        *end++ = '.';
        *end++ = char('0' + frac / 100);
        if (frac % 100 != 0) {
            *end++ = char('0' + frac / 10 % 10);
            if (frac % 10 != 0) *end++ = char('0' + frac % 10);
        }
    }
    s.append(buf, std::size_t(end - buf));
}
void num(std::string& s, double v, char after) {
    num(s, v);
    s += after;
}

void hex4(std::string& s, unsigned v) {
    static const char d[] = "0123456789ABCDEF";
    s += d[(v >> 12) & 15];
    s += d[(v >> 8) & 15];
    s += d[(v >> 4) & 15];
    s += d[v & 15];
}

// A PDF text string: plain ASCII as a literal, anything else as UTF-16 with its mark.
std::string pdfString(const std::string& utf8) {
    bool ascii = true;
    // Control characters fail this test too, so a text with a line break takes the UTF-16 form. An
    // empty text counts as ASCII and gives "()".
    for (unsigned char c : utf8) ascii = ascii && c >= 0x20 && c < 0x7F;
    std::string r;
    if (ascii) {
        r += '(';
        for (char c : utf8) {
            // Parentheses delimit a literal string and the backslash starts an escape, so these
            // three are escaped; an unbalanced parenthesis would otherwise end the string in the
            // wrong place.
            if (c == '(' || c == ')' || c == '\\') r += '\\';
            r += c;
        }
        return r + ')';
    }
    r = "<FEFF";
    const QString q = qs(utf8);
    // Writes UTF-16 code units, not code points: "é" becomes <FEFF00E9>, and a character above
    // U+FFFF comes out as its two surrogates, as the format expects.
    for (QChar c : q) hex4(r, c.unicode());
    return r + '>';
}

std::string deflate(std::string_view data) {
    // The fastest level: the files come out smaller than Qt's all the same.
    const QByteArray z = qCompress(reinterpret_cast<const uchar*>(data.data()), qsizetype(data.size()), 1);
    // qCompress puts the length in front of the zlib stream.
    return z.size() > 4 ? std::string(z.constData() + 4, std::size_t(z.size() - 4)) : std::string();
}

// The next code point of UTF-8 text (U+FFFD for a broken sequence).
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // The caller must ensure i < s.size(). The index moves past at least this byte in every case,
    // so a loop over broken text still ends.
    const unsigned char c = std::uint8_t(s[i++]);
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow; a continuation byte in lead position
    // gives -1 and is rejected. For C3 A9 more is 1, the mask 0x3F >> 1 keeps 3 of the lead byte,
    // and 3 << 6 | 0x29 gives U+00E9.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    char32_t cp = c & (0x3F >> more);
    for (; more > 0; --more) {
        // The offending byte is not consumed, so the next call decodes it as a lead byte of its
        // own.
        if (i >= s.size() || (std::uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (std::uint8_t(s[i++]) & 0x3F);
    }
    return cp;
}

// Characters Qt draws as one glyph each of the font, in order, with the font's
// own advances (kerning is off): Latin, Greek and Cyrillic letters without
// combining marks, punctuation, currency, letter-like symbols, arrows,
// mathematical operators, box drawing and geometric shapes.
bool oneGlyphEach(char32_t c) {
    // Accepting a character here commits the writer to one glyph and a plain advance for it, with
    // no shaping. Whatever is refused makes `lines` give up, and with it the whole document. The
    // highest character accepted is U+25FF, which the size of the glyph cache in FontProgram and
    // the four-digit codes of toUnicodeMap rely on.
    if (c >= 0x20 && c < 0x7F) return true;
    if (c >= 0xA0 && c < 0x300) return true;
    // The gap U+0483 to U+0489 holds the Cyrillic combining marks, which are placed over the
    // letter before them instead of taking a place of their own.
    if (c >= 0x370 && c < 0x530) return c < 0x483 || c > 0x489;
    if (c >= 0x1E00 && c < 0x2000) return true;
    if ((c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205F)) return true;
    if ((c >= 0x20A0 && c < 0x20C0) || (c >= 0x2100 && c < 0x2150)) return true;
    if ((c >= 0x2190 && c < 0x2300) || (c >= 0x2500 && c < 0x2600)) return true;
    return false;
}

// ---------------------------------------------------------------- fonts

// A TrueType font as the files embed it: its tables read once, the glyphs of
// the characters looked up as they come.
class FontProgram {
public:
    // Any early return leaves `usable_` false. Writer::fontIndex then reports -1 for the font, and
    // the document is not written here. The tables and glyph indexes do not depend on the point
    // size, so one size serves text of all sizes.
    explicit FontProgram(const Font& font) {
        QFont qf = toQFont(font);
        qf.setPointSizeF(12);
        raw_ = QRawFont::fromFont(qf);
        if (!raw_.isValid()) return;
        // A face Qt would embolden or slant itself is left to Qt.
        if (font.bold && raw_.weight() < QFont::DemiBold) return;
        if (font.italic && raw_.style() == QFont::StyleNormal) return;
        auto table = [&](const char* tag) {
            const QByteArray b = raw_.fontTable(tag);
            return std::string(b.constData(), std::size_t(b.size()));
        };
        head_ = table("head");
        hhea_ = table("hhea");
        maxp_ = table("maxp");
        hmtx_ = table("hmtx");
        loca_ = table("loca");
        glyf_ = table("glyf");
        cvt_ = table("cvt ");
        fpgm_ = table("fpgm");
        prep_ = table("prep");
        post_ = table("post");
        // These are the sizes of the fixed fields read below. A font with PostScript outlines has
        // no glyf table and is turned away here, since the subset is built from TrueType outlines.
        if (head_.size() < 54 || hhea_.size() < 36 || maxp_.size() < 6 || glyf_.empty() || loca_.empty()) return;
        unitsPerEm_ = be16(head_, 18);
        longLoca_ = be16(head_, 50) != 0;
        glyphCount_ = be16(maxp_, 4);
        hMetrics_ = be16(hhea_, 34);
        // The checks make later lookups meaningful: unitsPerEm_ is divided by, hMetrics_ - 1 is
        // used as an index, and loca needs one entry more than there are glyphs, because a glyph
        // ends where the next one starts.
        if (unitsPerEm_ == 0 || glyphCount_ == 0 || hMetrics_ == 0 ||
            hmtx_.size() < std::size_t(hMetrics_) * 4 ||
            loca_.size() < std::size_t(glyphCount_ + 1) * (longLoca_ ? 4 : 2))
            return;
        bbox_ = {std::int16_t(be16(head_, 36)), std::int16_t(be16(head_, 38)), std::int16_t(be16(head_, 40)),
                 std::int16_t(be16(head_, 42))};
        ascent_ = std::int16_t(be16(hhea_, 4));
        descent_ = std::int16_t(be16(hhea_, 6));
        capHeight_ = ascent_;
        const std::string os2 = table("OS/2");
        // The capital height exists from version 2 of the OS/2 table on. For older or shorter
        // tables the ascent set above stays in place.
        if (os2.size() >= 90 && be16(os2, 0) >= 2) capHeight_ = std::int16_t(be16(os2, 88));
        // The angle is a signed 16.16 fixed-point number: 0xFFF40000 is -786432, and divided by
        // 65536 that is -12 degrees.
        italicAngle_ = post_.size() >= 8 ? std::int32_t(be32(post_, 4)) / 65536.0 : 0.0;
        postScriptName_ = postScriptName(table("name"));
        if (postScriptName_.empty())
            for (QChar c : raw_.familyName() + QLatin1Char('-') + raw_.styleName())
                if (nameCharacter(c.unicode())) postScriptName_ += char(c.unicode());
        bold_ = font.bold;
        italic_ = font.italic;
        // One slot for each character below U+2600, the range oneGlyphEach can accept. Slots start
        // as unknown and are filled by `glyph` on first use.
        glyphs_.assign(0x2600, kUnknown);
        usable_ = true;
    }

    bool usable() const { return usable_; }
    int glyphCount() const { return glyphCount_; }
    double scale() const { return 1000.0 / unitsPerEm_; }
    double unitsPerEm() const { return unitsPerEm_; }

    // The glyph of a character, 0 when the font has none.
    std::uint16_t glyph(char32_t c) {
        if (c >= glyphs_.size()) return 0;
        std::uint16_t& g = glyphs_[c];
        // The answer is stored even when the font has no glyph, as 0, so Qt is asked once a
        // character. A real index cannot collide with kUnknown, because it must be below the
        // 16-bit glyph count. One UTF-16 unit is enough for the characters that get past the size
        // check.
        if (g == kUnknown) {
            const QChar q{char16_t(c)};
            quint32 index = 0;
            int count = 1;
            g = raw_.glyphIndexesForChars(&q, 1, &index, &count) && count == 1 && index < glyphCount_
                    ? std::uint16_t(index)
                    : 0;
        }
        return g;
    }

    // Glyphs from hMetrics_ on share the last advance in the table, as monospaced fonts make use
    // of. With 3 metrics, glyph 5 reads entry 2, at byte 8. The result is in font design units.
    std::uint16_t advance(std::uint16_t gid) const { return be16(hmtx_, std::size_t(std::min(gid, std::uint16_t(hMetrics_ - 1))) * 4); }
    std::int16_t leftBearing(std::uint16_t gid) const {
        if (gid < hMetrics_) return std::int16_t(be16(hmtx_, std::size_t(gid) * 4 + 2));
        // After the advance and bearing pairs come bare bearings of two bytes each. With 3
        // metrics, glyph 5 has its bearing at 3 * 4 + 2 * 2 = 16.
        return std::int16_t(be16(hmtx_, std::size_t(hMetrics_) * 4 + std::size_t(gid - hMetrics_) * 2));
    }

    std::string_view glyphData(std::uint16_t gid) const {
        if (gid >= glyphCount_) return {};
        // The short form of loca stores half the offset, hence the doubling.
        const std::size_t from = longLoca_ ? be32(loca_, std::size_t(gid) * 4) : be16(loca_, std::size_t(gid) * 2) * 2u;
        const std::size_t to =
            longLoca_ ? be32(loca_, std::size_t(gid + 1) * 4) : be16(loca_, std::size_t(gid + 1) * 2) * 2u;
        // Equal offsets are normal and mean a glyph without an outline, such as the space.
        // Reversed or overlong ranges are treated the same way, as empty. The view returned points
        // into glyf_ and lives as long as this object.
        if (to <= from || to > glyf_.size()) return {};
        return std::string_view(glyf_).substr(from, to - from);
    }

    // Calls `f(offset of the component's glyph index)` for each component of a
    // composite glyph's data.
    template <class F>
    static void forEachComponent(std::string_view g, F&& f) {
        // A negative contour count marks a composite glyph; simple and empty glyphs have no
        // components to report. The component records start after the 10 bytes of contour count
        // and bounding box.
        if (g.size() < 10 || std::int16_t(be16(g, 0)) >= 0) return;
        std::size_t at = 10;
        for (;;) {
            if (at + 4 > g.size()) return;
            const std::uint16_t flags = be16(g, at);
            f(at + 2);
            // A record is flags and glyph index, then two arguments of one or two bytes each, then
            // an optional scale of 2, 4 or 8 bytes. Flags 0x0021 mean word arguments and more to
            // come, so the next record starts 8 bytes on. A wrong step here would make `subset`
            // patch bytes in the middle of an outline.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008) at += 2;
            else if (flags & 0x0040) at += 4;
            else if (flags & 0x0080) at += 8;
            if (!(flags & 0x0020)) return;
        }
    }

    // The font program of the glyphs `gids` (original indexes, in the order of
    // their new ones), `unicodes[i]` the character of glyph i (0: none).
    std::string subset(const std::vector<std::uint16_t>& gids, const std::vector<char32_t>& unicodes,
                       const std::vector<std::uint16_t>& newIndex) const {
        // Needs `gids` to hold the components as well, so FontUse::addComponents must have run.
        // Glyph 0 of the list must be the font's glyph 0, which FontUse ensures from the start.
        const std::size_t n = gids.size();
        std::string glyf, loca, hmtx;
        glyf.reserve(n * 128);
        for (std::size_t i = 0; i < n; ++i) {
            put32(loca, std::uint32_t(glyf.size()));
            const std::string_view g = glyphData(gids[i]);
            const std::size_t at = glyf.size();
            glyf.append(g);
            forEachComponent(g, [&](std::size_t off) {
                const std::uint16_t old = be16(g, off);
                // Composite glyphs name their parts by original index, so the copy is patched to
                // the new numbering while the source data stays untouched. An index outside the
                // map becomes 0, the empty-slot glyph.
                set16(glyf, at + off, old < newIndex.size() ? newIndex[old] : 0);
            });
            while (glyf.size() % 4) glyf += '\0';
            put16(hmtx, advance(gids[i]));
            put16(hmtx, std::uint16_t(leftBearing(gids[i])));
        }
        // The closing entry gives the end of the last glyph, making n + 1 entries for n glyphs.
        put32(loca, std::uint32_t(glyf.size()));

        std::string head = head_.substr(0, 54);
        // The file's checksum adjustment must be zero while the checksums of the head table and of
        // the whole file are taken; the real value goes in at the very end.
        set32(head, 8, 0);
        // The new loca is written with 32-bit offsets whatever form the original had, so the head
        // table has to say so.
        set16(head, 50, 1);
        std::string hhea = hhea_.substr(0, 36);
        // The new hmtx holds a full advance and bearing pair for every glyph, so the number of
        // metrics equals the number of glyphs and there is no shared tail.
        set16(hhea, 34, std::uint32_t(n));
        std::string maxp = maxp_;
        set16(maxp, 4, std::uint32_t(n));
        std::string post;
        if (post_.size() >= 32) {
            post = post_.substr(0, 32);
            // Version 3 of the post table carries no glyph names. Keeping the old version would
            // promise names that were cut off with the rest of the table and that followed the old
            // glyph order.
            set32(post, 0, 0x00030000);
        }

        // A Unicode map of the characters shown (one segment each), for the
        // readers that look for one.
        std::vector<std::pair<char32_t, std::uint16_t>> map;
        // Starts at 1 because glyph 0 shows no character. Components carry character 0 and are
        // left out too. U+FFFF is kept free for the closing segment.
        for (std::size_t i = 1; i < n && i < unicodes.size(); ++i)
            if (unicodes[i] != 0 && unicodes[i] < 0xFFFF) map.emplace_back(unicodes[i], std::uint16_t(i));
        // Segments must ascend by character for the readers' binary search. Pairs sort by glyph
        // second, so the lowest new glyph would stay if a character came twice.
        std::sort(map.begin(), map.end());
        map.erase(std::unique(map.begin(), map.end(), [](auto& a, auto& b) { return a.first == b.first; }),
                  map.end());
        // The extra segment is the closing one at 0xFFFF that format 4 requires, so the table is
        // well formed even with no characters at all.
        const std::size_t segments = map.size() + 1;
        std::string cmap;
        put16(cmap, 0);
        put16(cmap, 1);
        put16(cmap, 3);
        put16(cmap, 1);
        put32(cmap, 12);
        put16(cmap, 4);
        // The subtable has 16 fixed bytes and four 16-bit values a segment: end, start, delta and
        // range offset. Three characters make 4 segments and a length of 48.
        put16(cmap, std::uint32_t(16 + 8 * segments));
        put16(cmap, 0);
        put16(cmap, std::uint32_t(segments * 2));
        putSearchRange(cmap, segments, 2);
        for (auto& m : map) put16(cmap, m.first);
        put16(cmap, 0xFFFF);
        put16(cmap, 0);
        for (auto& m : map) put16(cmap, m.first);
        put16(cmap, 0xFFFF);
        // A reader adds the delta to the character modulo 65536 to get the glyph. For "A" (0x41)
        // at new glyph 5 the delta is 0xFFC4, and 0x41 + 0xFFC4 wraps to 5. The closing segment's
        // delta of 1 turns 0xFFFF into glyph 0 in the same way.
        for (auto& m : map) put16(cmap, (m.second - m.first) & 0xFFFF);
        put16(cmap, 1);
        for (std::size_t i = 0; i < segments; ++i) put16(cmap, 0);

        // Tables in the order of their tags.
        std::vector<std::pair<const char*, const std::string*>> tables = {
            {"cmap", &cmap}, {"cvt ", &cvt_}, {"fpgm", &fpgm_}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
            {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"post", &post}, {"prep", &prep_}};
        // cvt, fpgm, prep and post may be absent from a font; an empty table gets no directory
        // entry. The count must be taken after this, since the header and the first offset depend
        // on it.
        tables.erase(std::remove_if(tables.begin(), tables.end(), [](auto& t) { return t.second->empty(); }),
                     tables.end());
        const std::size_t count = tables.size();
        std::string out;
        put32(out, 0x00010000);
        put16(out, std::uint32_t(count));
        putSearchRange(out, count, 16);
        // Data begins after the 12-byte header and 16 bytes a table: 11 tables put the first one
        // at 188. The directory states unpadded lengths, while the offsets advance by lengths
        // rounded up to four. The second loop must pad in the same way or the offsets would point
        // beside the tables.
        std::size_t offset = 12 + 16 * count;
        std::size_t headAt = 0;
        for (auto& [tag, data] : tables) {
            out.append(tag, 4);
            put32(out, checksum(*data));
            put32(out, std::uint32_t(offset));
            put32(out, std::uint32_t(data->size()));
            if (std::strcmp(tag, "head") == 0) headAt = offset;
            offset += (data->size() + 3) & ~std::size_t(3);
        }
        out.reserve(offset);
        for (auto& t : tables) {
            out += *t.second;
            while (out.size() % 4) out += '\0';
        }
        // The adjustment makes the sum over the whole font come to the constant the format
        // prescribes. It has to be the last change to `out`.
        set32(out, headAt + 8, 0xB1B0AFBAu - checksum(out));
        return out;
    }

    const std::string& postScriptName() const { return postScriptName_; }
    // Font descriptor values in thousandths of the em.
    std::array<int, 4> bbox() const {
        const double s = scale();
        return {int(std::lround(bbox_[0] * s)), int(std::lround(bbox_[1] * s)), int(std::lround(bbox_[2] * s)),
                int(std::lround(bbox_[3] * s))};
    }
    int ascent() const { return int(std::lround(ascent_ * scale())); }
    int descent() const { return int(std::lround(descent_ * scale())); }
    int capHeight() const { return int(std::lround(capHeight_ * scale())); }
    double italicAngle() const { return italicAngle_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }

private:
    static constexpr std::uint16_t kUnknown = 0xFFFF;

    // A character a PDF name may hold as it stands.
    static bool nameCharacter(unsigned c) {
        return c > 0x20 && c < 0x7F && std::strchr("[](){}<>/%#", int(c)) == nullptr;
    }

    // Name 6 of the name table (Windows Unicode or Macintosh Roman).
    static std::string postScriptName(const std::string& name) {
        // The header gives the number of records and where the string storage starts; each
        // record's own offset counts from there. Records are 12 bytes and begin at byte 6.
        const std::size_t records = be16(name, 2), strings = be16(name, 4);
        for (std::size_t r = 0; r < records; ++r) {
            const std::size_t at = 6 + r * 12;
            const std::uint16_t platform = be16(name, at), id = be16(name, at + 6);
            const std::size_t length = be16(name, at + 8), start = strings + be16(name, at + 10);
            // A record whose text would run past the table is skipped, so the byte access in the
            // Macintosh branch stays in range.
            if (id != 6 || start + length > name.size()) continue;
            std::string out;
            if (platform == 3 || platform == 0) {
                for (std::size_t i = 0; i + 1 < length; i += 2) {
                    const std::uint16_t c = be16(name, start + i);
                    if (nameCharacter(c)) out += char(c);
                }
            } else if (platform == 1) {
                for (std::size_t i = 0; i < length; ++i) {
                    const unsigned char c = std::uint8_t(name[start + i]);
                    if (nameCharacter(c)) out += char(c);
                }
            }
            // The first record that leaves any usable character wins. If none does, the
            // constructor builds a name from the family and style.
            if (!out.empty()) return out;
        }
        return {};
    }

    QRawFont raw_;
    std::string head_, hhea_, maxp_, hmtx_, loca_, glyf_, cvt_, fpgm_, prep_, post_;
    std::string postScriptName_;
    std::uint16_t unitsPerEm_ = 0, glyphCount_ = 0, hMetrics_ = 0;
    bool longLoca_ = false, bold_ = false, italic_ = false, usable_ = false;
    std::array<std::int16_t, 4> bbox_{};
    std::int16_t ascent_ = 0, descent_ = 0, capHeight_ = 0;
    double italicAngle_ = 0;
    std::vector<std::uint16_t> glyphs_;
};

// The font programs of the process, one a family and face.
FontProgram& programOf(const Font& font) {
    struct Entry {
        std::string family;
        bool bold, italic;
        std::unique_ptr<FontProgram> program;
    };
    // Programs are kept for the life of the process and never removed. They are held by pointer,
    // so the references handed out stay valid when the vector grows; FontUse stores such an
    // address, and Writer::fontIndex compares by it. Size and colour are not part of the key.
    static std::vector<Entry> programs;
    for (Entry& e : programs)
        if (e.bold == font.bold && e.italic == font.italic && e.family == font.family) return *e.program;
    programs.push_back({font.family, font.bold, font.italic, std::make_unique<FontProgram>(font)});
    return *programs.back().program;
}

// A font as one file uses it: the glyphs shown, numbered in the order first shown.
struct FontUse {
    FontProgram* program = nullptr;
    // `gids` and `unicodes` run in parallel, the position being the new glyph number. Both start
    // with glyph 0, which a font must have first; that also frees 0 in `newIndex` to mean not
    // used.
    std::vector<std::uint16_t> gids{0};       // original glyph of each new one
    std::vector<char32_t> unicodes{0};        // the character each shows
    std::vector<std::uint16_t> newIndex;      // by original glyph, 0 = not used yet

    std::uint16_t use(std::uint16_t gid, char32_t c) {
        // `gid` must be below the program's glyph count, which holds for what FontProgram::glyph
        // returns. If the first glyph shown is 36, it becomes 1, and later uses of 36 return 1
        // again. The character recorded is the one the glyph was first shown for.
        if (newIndex.empty()) newIndex.assign(program->glyphCount(), 0);
        std::uint16_t& n = newIndex[gid];
        if (n == 0 && gid != 0) {
            n = std::uint16_t(gids.size());
            gids.push_back(gid);
            unicodes.push_back(c);
        }
        return n;
    }
    // Adds the components of composite glyphs (they draw, but show no character).
    void addComponents() {
        // The size is read afresh on each round, so components appended here are visited as well
        // and composites inside composites are resolved. A glyph is added once, which ends the
        // loop even if composites refer to each other.
        for (std::size_t i = 0; i < gids.size(); ++i)
            FontProgram::forEachComponent(program->glyphData(gids[i]), [&](std::size_t off) {
                const std::uint16_t g = be16(program->glyphData(gids[i]), off);
                if (g < newIndex.size() && newIndex[g] == 0 && g != 0) {
                    newIndex[g] = std::uint16_t(gids.size());
                    gids.push_back(g);
                    unicodes.push_back(0);
                }
            });
    }
};

// ---------------------------------------------------------------- pages

class Writer {
public:
    // The sheet in whole points, as Qt gives its page sizes.
    explicit Writer(const Document& doc) : height_(double(std::lround(doc.heightUnits() * kPointsPerUnit))) {}

    // Writes one page's content stream and returns false as soon as an item needs something the
    // writer does not do. `out` may then stop in the middle of an operator sequence, so the caller
    // must throw it away. Fonts and glyph numbers accumulate over the pages, because the pages
    // share one set of resources.
    bool page(const Page& p, std::string& out) {
        out_ = &out;
        out.reserve(16 * 1024);
        // Square line caps that project past the end, and bevelled joins, for everything stroked
        // on the page.
        out += "2 J 2 j\n";
        // A content stream starts with the default graphics state, so the remembered state must be
        // reset to match: black and no character spacing. The width of -1 equals no real width and
        // forces the first stroke to write its own.
        fill_ = stroke_ = colors::black;
        lineWidth_ = -1;
        charSpacing_ = 0;
        for (const PageItem& it : p.items) {
            switch (it.kind) {
            case PageItem::Kind::Text:
                if (!text(it)) return false;
                break;
            case PageItem::Kind::Shape:
                if (!shape(it)) return false;
                break;
            case PageItem::Kind::Barcode:
                if (!barcode(it)) return false;
                break;
            case PageItem::Kind::RichText:
            case PageItem::Kind::Image: return false;
            }
            // The frame comes after the item's content and so lies over its background and fill.
            if (!frame(it)) return false;
        }
        return true;
    }

    std::vector<FontUse>& fonts() { return fonts_; }

private:
    static bool opaque(const Color& c) { return c.a == 255; }
    static bool clear(const Color& c) { return c.a == 0; }

    void x(double u) { num(*out_, u * kPointsPerUnit, ' '); }
    // Layout measures down from the top, PDF up from the bottom. The height is the rounded sheet
    // height that ownPdf also writes into the MediaBox; the two must agree, or the content would
    // shift vertically.
    void y(double u) { num(*out_, height_ - u * kPointsPerUnit, ' '); }
    void rect(const Rect& r, const char* op) {
        x(r.left);
        // The operator takes the lower left corner, which in layout terms is top plus height.
        // Width and height are lengths and are scaled without the flip.
        y(r.top + r.height);
        num(*out_, r.width * kPointsPerUnit, ' ');
        num(*out_, r.height * kPointsPerUnit, ' ');
        *out_ += op;
    }
    void color(const Color& c, bool strokeColor) {
        Color& current = strokeColor ? stroke_ : fill_;
        // Colours already in force are not written again. This works as long as fill_ and stroke_
        // mirror what the stream has set, which is why `lines` restores them after a clip.
        if (current == c) return;
        current = c;
        num(*out_, c.r / 255.0, ' ');
        num(*out_, c.g / 255.0, ' ');
        num(*out_, c.b / 255.0, ' ');
        *out_ += strokeColor ? "RG\n" : "rg\n";
    }
    void width(double units) {
        if (units == lineWidth_) return;
        lineWidth_ = units;
        num(*out_, units * kPointsPerUnit, ' ');
        *out_ += "w\n";
    }

    int fontIndex(const Font& font) {
        FontProgram& p = programOf(font);
        // An unusable program stays cached in programOf, so its font is refused at once the next
        // time.
        if (!p.usable()) return -1;
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i].program == &p) return int(i);
        // The position in fonts_ is the font's number in the file: index 0 is written as /F1, the
        // name ownPdf gives it in the resources.
        fonts_.push_back(FontUse{&p});
        return int(fonts_.size() - 1);
    }

    bool text(const PageItem& it) {
        if (!clear(it.background)) {
            if (!opaque(it.background)) return false;
            color(it.background, false);
            rect(it.rect, "re f\n");
        }
        return lines(it);
    }

    bool lines(const PageItem& it) {
        bool any = false;
        for (const TextLine& l : it.lines) any = any || !l.text.empty();
        // An item without text succeeds before its font is looked at, so an empty item in an
        // unsupported font does not rule out the document.
        if (!any) return true;
        if (it.font.underline || it.font.strikeOut || !opaque(it.font.color)) return false;
        const int f = fontIndex(it.font);
        if (f < 0) return false;
        FontUse& use = fonts_[std::size_t(f)];
        // The clip's state goes with it: what is set inside is undone by Q.
        const Color fill = fill_, stroke = stroke_;
        const double lineWidth = lineWidth_, charSpacing = charSpacing_;
        if (it.clip) {
            *out_ += "q ";
            rect(it.rect, "re W n\n");
        }
        color(it.font.color, false);
        *out_ += "BT /F";
        *out_ += std::to_string(f + 1);
        *out_ += ' ';
        num(*out_, it.font.size > 0 ? it.font.size : 8.0, ' ');
        *out_ += "Tf\n";
        const double size = it.font.size > 0 ? it.font.size : 8.0;
        std::string glyphs;
        for (const TextLine& l : it.lines) {
            if (l.text.empty()) continue;
            glyphs.clear();
            const std::string_view t(l.text);
            double advance = 0;
            int count = 0;
            for (std::size_t i = 0; i < t.size();) {
                const char32_t c = nextCodePoint(t, i);
                // Returning from inside the text object leaves it open in the stream, which does
                // no harm as the whole result is dropped on false.
                if (!oneGlyphEach(c)) return false;
                const std::uint16_t g = use.program->glyph(c);
                if (g == 0) return false;
                // The code written is the glyph's new number in four hex digits. The font objects
                // use Identity-H and an identity glyph map, so this number reaches the subset
                // unchanged.
                hex4(glyphs, use.use(g, c));
                advance += use.program->advance(g);
                ++count;
            }
            // Qt places glyphs on whole device pixels: the line is spread by
            // what that adds up to, so it ends where the layout measured it.
            const double design = advance * size / use.program->unitsPerEm();
            // With 10 glyphs designed at 60 pt and measured at 60.5 pt, each gets 0.05 pt more. At
            // 62 pt the difference of 2 pt exceeds the 2% limit of 1.2 pt, and the line is set
            // without spacing.
            double spacing = count > 0 && l.width > 0 ? (l.width * kPointsPerUnit - design) / count : 0;
            if (std::abs(spacing) * count > design * 0.02) spacing = 0;
            // Rounded to the three decimals `num` writes, so the comparison with charSpacing_ is
            // against the value actually in the stream. The spacing outlasts the text object,
            // which is why it is remembered between items.
            spacing = std::round(spacing * 1000.0) / 1000.0;
            if (spacing != charSpacing_) {
                charSpacing_ = spacing;
                num(*out_, spacing, ' ');
                *out_ += "Tc ";
            }
            *out_ += "1 0 0 1 ";
            // The matrix is absolute, so a line's place does not depend on the line before it.
            x(l.x);
            y(l.baseline);
            *out_ += "Tm <";
            *out_ += glyphs;
            *out_ += "> Tj\n";
        }
        *out_ += "ET\n";
        if (it.clip) {
            *out_ += "Q\n";
            fill_ = fill;
            stroke_ = stroke;
            lineWidth_ = lineWidth;
            charSpacing_ = charSpacing;
        }
        return true;
    }

    // A stroke and fill operator for the pen and brush; false: translucent.
    // A hairline pen strokes at width 0 (the thinnest line the device draws,
    // as Qt's cosmetic pens); otherwise a pen without width draws nothing.
    bool paint(const Color& pen, double penWidth, const Color& brush, const char*& op, bool hairline = false) {
        const bool stroke = (penWidth > 0 || hairline) && !clear(pen);
        const bool fill = !clear(brush);
        // Both colours are checked before anything is written. A fully transparent pen or brush is
        // fine, as it counts as absent.
        if ((stroke && !opaque(pen)) || (fill && !opaque(brush))) return false;
        if (stroke) {
            color(pen, true);
            width(std::max(0.0, penWidth));
        }
        if (fill) color(brush, false);
        // Callers test the first letter: "n" means there is nothing to draw, and they then leave
        // out the path altogether.
        op = stroke && fill ? "B\n" : stroke ? "S\n" : fill ? "f\n" : "n\n";
        return true;
    }

    void ellipse(double l, double t, double w, double h) {
        // Places the control points so that a cubic curve closely follows a quarter circle: for a
        // radius of 10 they lie 5.52 from the ends of the arc, along the tangents. Four such
        // curves run from the rightmost point through the bottom, left and top and back.
        constexpr double k = 0.5522847498;
        const double cx = l + w / 2, cy = t + h / 2, rx = w / 2, ry = h / 2;
        auto pt = [&](double px, double py) {
            x(px);
            y(py);
        };
        pt(cx + rx, cy);
        *out_ += "m ";
        pt(cx + rx, cy + ry * k), pt(cx + rx * k, cy + ry), pt(cx, cy + ry);
        *out_ += "c ";
        pt(cx - rx * k, cy + ry), pt(cx - rx, cy + ry * k), pt(cx - rx, cy);
        *out_ += "c ";
        pt(cx - rx, cy - ry * k), pt(cx - rx * k, cy - ry), pt(cx, cy - ry);
        *out_ += "c ";
        pt(cx + rx * k, cy - ry), pt(cx + rx, cy - ry * k), pt(cx + rx, cy);
        *out_ += "c h ";
    }

    void roundRect(const Rect& r, double radius) {
        constexpr double k = 0.5522847498;
        // The radius is limited to half of each side separately, so opposite corners never
        // overlap. A box of 12 by 40 with radius 8 gets corners 6 wide and 8 high.
        const double rx = std::min(radius, r.width / 2), ry = std::min(radius, r.height / 2);
        const double l = r.left, t = r.top, ri = r.right(), b = r.top + r.height;
        auto pt = [&](double px, double py) {
            x(px);
            y(py);
        };
        pt(l + rx, t);
        *out_ += "m ";
        pt(ri - rx, t);
        *out_ += "l ";
        pt(ri - rx + rx * k, t), pt(ri, t + ry - ry * k), pt(ri, t + ry);
        *out_ += "c ";
        pt(ri, b - ry);
        *out_ += "l ";
        pt(ri, b - ry + ry * k), pt(ri - rx + rx * k, b), pt(ri - rx, b);
        *out_ += "c ";
        pt(l + rx, b);
        *out_ += "l ";
        pt(l + rx - rx * k, b), pt(l, b - ry + ry * k), pt(l, b - ry);
        *out_ += "c ";
        pt(l, t + ry);
        *out_ += "l ";
        pt(l, t + ry - ry * k), pt(l + rx - rx * k, t), pt(l + rx, t);
        *out_ += "c h ";
    }

    bool shape(const PageItem& it) {
        const Rect& r = it.rect;
        const char* op = nullptr;
        switch (it.shape) {
        case ShapeKind::HorizontalLine:
        case ShapeKind::VerticalLine: {
            // A line has no area, so the brush is ignored by passing a transparent one. It runs
            // through the middle of the item's rectangle, along the full width or height.
            if (!paint(it.pen, it.penWidth, colors::transparent, op)) return false;
            if (op[0] == 'n') return true;
            const bool h = it.shape == ShapeKind::HorizontalLine;
            const double mid = h ? r.top + r.height / 2 : r.left + r.width / 2;
            x(h ? r.left : mid);
            y(h ? mid : r.top);
            *out_ += "m ";
            x(h ? r.right() : mid);
            y(h ? mid : r.top + r.height);
            *out_ += "l S\n";
            return true;
        }
        case ShapeKind::Rectangle:
            if (!paint(it.pen, it.penWidth, it.brush, op)) return false;
            if (op[0] != 'n') rect(r, "re ");
            break;
        case ShapeKind::RoundRect:
            if (!paint(it.pen, it.penWidth, it.brush, op)) return false;
            if (op[0] != 'n') roundRect(r, 8);
            break;
        case ShapeKind::Ellipse:
            if (!paint(it.pen, it.penWidth, it.brush, op)) return false;
            if (op[0] != 'n') ellipse(r.left, r.top, r.width, r.height);
            break;
        }
        if (op[0] != 'n') *out_ += op;
        return true;
    }

    bool barcode(const PageItem& it) {
        if (!it.bars.empty()) {
            // A transparent pen hides the bars but still lets the caption through; a translucent
            // one gives up the document.
            if (!opaque(it.pen)) return !clear(it.pen) ? false : lines(it);
            color(it.pen, false);
            // One fill a bar, as Qt paints them: viewers snap a lone
            // rectangle to their pixels, which keeps thin bars sharp.
            for (const Rect& b : it.bars) rect(b, "re f\n");
        }
        return lines(it);
    }

    bool frame(const PageItem& it) {
        const Frame& f = it.frame;
        if (!f.any()) return true;
        const char* op = nullptr;
        // Passing the hairline flag means a frame of width 0 is still drawn, unlike a shape whose
        // pen has no width.
        if (!paint(f.color, f.width, colors::transparent, op, true)) return false;
        if (op[0] == 'n') return true;
        const Rect& r = it.rect;
        const double b = r.top + r.height, ri = r.right();
        auto segment = [&](double x1, double y1, double x2, double y2) {
            // Every side is a separate subpath, so any combination of sides works, and a single
            // stroke operator paints them together.
            x(x1);
            y(y1);
            *out_ += "m ";
            x(x2);
            y(y2);
            *out_ += "l ";
        };
        if (f.top) segment(r.left, r.top, ri, r.top);
        if (f.bottom) segment(r.left, b, ri, b);
        if (f.left) segment(r.left, r.top, r.left, b);
        if (f.right) segment(ri, r.top, ri, b);
        *out_ += "S\n";
        return true;
    }

    double height_;
    std::string* out_ = nullptr;
    std::vector<FontUse> fonts_;
    Color fill_, stroke_;
    double lineWidth_ = -1, charSpacing_ = 0;
};

// ---------------------------------------------------------------- the file

class File {
public:
    // Objects are numbered before they are written, in the order written.
    int reserve() { return ++last_; }
    void begin(int number) {
        if (offsets_.size() < std::size_t(number)) offsets_.resize(std::size_t(number));
        // Offsets count from the first byte of the file, so all output has to pass through out_,
        // which already holds the header.
        offsets_[std::size_t(number - 1)] = out_.size();
        out_ += std::to_string(number);
        out_ += " 0 obj\n";
    }
    void object(int number, const std::string& body) {
        begin(number);
        out_ += body;
        out_ += "\nendobj\n";
    }
    void stream(int number, const std::string& dictionary, std::string_view data, bool compress) {
        begin(number);
        const std::string packed = compress ? deflate(data) : std::string();
        const std::string_view body = compress ? std::string_view(packed) : data;
        out_ += "<<";
        out_ += dictionary;
        if (compress) out_ += " /Filter /FlateDecode";
        out_ += " /Length ";
        // The length is that of the bytes as stored, after compression. Where the unpacked length
        // matters, as for a font program, the caller puts it into the dictionary.
        out_ += std::to_string(body.size());
        out_ += ">>\nstream\n";
        out_ += body;
        out_ += "\nendstream\nendobj\n";
    }
    std::string finish(int root, int info) {
        const std::size_t xref = out_.size();
        out_ += "xref\n0 " + std::to_string(last_ + 1) + "\n0000000000 65535 f \n";
        char line[24];
        for (int i = 0; i < last_; ++i) {
            // Readers locate entries by arithmetic, so each must be exactly 20 bytes: ten digits,
            // a space, five digits, a space, the letter, a space and the line feed.
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", i < int(offsets_.size()) ? offsets_[std::size_t(i)] : 0);
            out_ += line;
        }
        out_ += "trailer\n<< /Size " + std::to_string(last_ + 1) + " /Root " + ref(root) + " /Info " + ref(info) +
                " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        // Moves the buffer out, so this must be the last call on the object.
        return std::move(out_);
    }
    static std::string ref(int n) { return std::to_string(n) + " 0 R"; }
    std::string& out() { return out_; }

private:
    std::string out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets_;
    int last_ = 0;
};

std::string toUnicodeMap(const FontUse& use) {
    std::string m =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::size_t> shown;
    for (std::size_t i = 1; i < use.unicodes.size(); ++i)
        if (use.unicodes[i] != 0) shown.push_back(i);
    // A block may hold at most 100 entries, so 250 characters are written as blocks of 100, 100
    // and 50.
    for (std::size_t from = 0; from < shown.size(); from += 100) {
        const std::size_t to = std::min(shown.size(), from + 100);
        m += std::to_string(to - from) + " beginbfchar\n";
        for (std::size_t k = from; k < to; ++k) {
            m += '<';
            hex4(m, unsigned(shown[k]));
            m += "> <";
            hex4(m, unsigned(use.unicodes[shown[k]]));
            m += ">\n";
        }
        m += "endbfchar\n";
    }
    m += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return m;
}

// Six capitals naming the subset, from the glyphs it holds.
std::string subsetTag(const FontUse& use, std::size_t index) {
    // The font's position is mixed in, so two fonts showing the same glyph numbers start from
    // different values. The tag depends on nothing but the position and the glyph list, so the
    // same document gives the same tags.
    std::uint64_t h = 1469598103934665603ull ^ index;
    for (std::uint16_t g : use.gids) h = (h ^ g) * 1099511628211ull;
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        // Takes base-26 digits from the low end: a value of 27 would give "BBAAAA".
        tag += char('A' + h % 26);
        h /= 26;
    }
    return tag;
}

std::string pdfDate(core::DateTime when) {
    return "(D:" + core::formatDateTime("yyyymmddhhnnss", when) + ")";
}

} // namespace

std::optional<std::string> ownPdf(const Document& doc, const PdfOptions& options) {
    // Qt writes a document without pages as one blank page.
    if (doc.pages.empty()) return std::nullopt;
    ensureGuiApplication();
    Writer writer(doc);
    std::vector<std::string> contents(doc.pages.size());
    // All pages are written before the first object, because the fonts and their glyphs are known
    // only afterwards. One page that cannot be written makes the whole result empty, never a
    // partial file.
    for (std::size_t i = 0; i < doc.pages.size(); ++i)
        if (!writer.page(doc.pages[i], contents[i])) return std::nullopt;

    File file;
    // The numbering is fixed here: 1 to 4 for these objects, then a page object and its content
    // stream for each page. With 3 pages these take 5 to 10, and the fonts follow from 11.
    const int catalog = file.reserve(), pages = file.reserve(), info = file.reserve(), resources = file.reserve();
    std::vector<int> pageObjects;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        pageObjects.push_back(file.reserve());
        file.reserve();
    }
    std::vector<FontUse>& fonts = writer.fonts();
    int firstFont = 0;
    // Five objects a font, in this order: the composite font, its descendant, the descriptor, the
    // font program and the Unicode map. The loop at the end addresses them as base to base + 4, so
    // the second font of a 3-page file starts at 16.
    for (std::size_t k = 0; k < fonts.size() * 5; ++k) {
        const int n = file.reserve();
        if (k == 0) firstFont = n;
    }

    file.object(catalog, "<< /Type /Catalog /Pages " + File::ref(pages) + " >>");
    std::string kids;
    for (int p : pageObjects) kids += File::ref(p) + ' ';
    file.object(pages, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pageObjects.size()) + " >>");
    const core::DateTime when = doc.printedAt != 0 ? doc.printedAt : core::Clock::now();
    file.object(info, "<< /Producer " + pdfString("Velta") + " /Creator " + pdfString(options.creator) +
                          (doc.title.empty() ? std::string() : " /Title " + pdfString(doc.title)) +
                          " /CreationDate " + pdfDate(when) + " >>");
    std::string fontNames;
    for (std::size_t k = 0; k < fonts.size(); ++k)
        fontNames += "/F" + std::to_string(k + 1) + ' ' + File::ref(firstFont + int(k) * 5) + ' ';
    file.object(resources, "<< /Font << " + fontNames + ">> >>");

    const std::string media = "[0 0 " + std::to_string(std::lround(doc.widthUnits() * kPointsPerUnit)) + ' ' +
                              std::to_string(std::lround(doc.heightUnits() * kPointsPerUnit)) + ']';
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // The content stream is found as the page's number plus one, which relies on the two being
        // reserved as neighbours.
        file.object(pageObjects[i], "<< /Type /Page /Parent " + File::ref(pages) + " /MediaBox " + media +
                                        " /Resources " + File::ref(resources) + " /Contents " +
                                        File::ref(pageObjects[i] + 1) + " >>");
        file.stream(pageObjects[i] + 1, "", contents[i], true);
    }

    for (std::size_t k = 0; k < fonts.size(); ++k) {
        FontUse& use = fonts[k];
        const FontProgram& p = *use.program;
        // Taken before the components are added: they are drawn as parts of other glyphs and never
        // shown by a code, so they need no width.
        const std::size_t shown = use.gids.size();
        use.addComponents();
        const int base = firstFont + int(k) * 5;
        // The tag must be computed after addComponents so that it covers the full glyph list. The
        // same name goes into both font objects and the descriptor, which have to agree.
        const std::string name = "/" + subsetTag(use, k) + "+" + p.postScriptName();
        std::string widths = "[0 [";
        for (std::size_t i = 0; i < shown; ++i) {
            // Widths are in thousandths of the em: 1229 units of a 2048-unit font become 600.098.
            // They are listed from code 0 on without gaps, in the order of the new glyph numbers.
            num(widths, p.advance(use.gids[i]) * p.scale(), ' ');
        }
        widths += "]]";
        file.object(base, "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                              " /Encoding /Identity-H /DescendantFonts [" + File::ref(base + 1) + "] /ToUnicode " +
                              File::ref(base + 4) + " >>");
        file.object(base + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                  " /FontDescriptor " +
                                  File::ref(base + 2) + " /DW 0 /W " + widths + " /CIDToGIDMap /Identity >>");
        const auto box = p.bbox();
        std::string descriptor = "<< /Type /FontDescriptor /FontName " + name + " /Flags " +
                                 std::to_string(4 + (p.italic() ? 64 : 0)) + " /FontBBox [" +
                                 std::to_string(box[0]) + ' ' + std::to_string(box[1]) + ' ' +
                                 std::to_string(box[2]) + ' ' + std::to_string(box[3]) + "] /ItalicAngle ";
        num(descriptor, p.italicAngle());
        descriptor += " /Ascent " + std::to_string(p.ascent()) + " /Descent " + std::to_string(p.descent()) +
                      " /CapHeight " + std::to_string(p.capHeight()) + " /StemV " + (p.bold() ? "120" : "80") +
                      " /FontFile2 " + File::ref(base + 3) + " >>";
        file.object(base + 2, descriptor);
        const std::string program = p.subset(use.gids, use.unicodes, use.newIndex);
        // Length1 is the size of the font before compression, while `stream` itself adds the
        // compressed length.
        file.stream(base + 3, " /Length1 " + std::to_string(program.size()), program, true);
        file.stream(base + 4, "", toUnicodeMap(use), true);
    }
    return file.finish(catalog, info);
}

} // namespace report::detail
