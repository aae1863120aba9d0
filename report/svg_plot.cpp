/*
 * Turns the drawing calls of a chart into SVG text, each call appending its element to the one
 * string out_. lineChart and colourMap each give a new painter to the shared drawing function and
 * return the text it gathered. The canvas call has to come first, since it clears out_ and opens
 * the root element, and finish last, since it closes it. Between them clip and crisp open groups
 * that unclip and uncrisp must close. Elements appear in call order, so later shapes cover earlier
 * ones.
 */
#include "report/svg_plot.h"

#include <cmath>

namespace caloria::plot {

namespace {

constexpr const char* fontFamily = "DejaVu Sans, Helvetica, Arial, sans-serif";
constexpr uint32_t textColour = 0x00222222;

// Each chart's clip path needs an id of its own within a page; one made from
// the chart's own drawing keeps pages the same from run to run.
std::string clipId(const std::string& drawing) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // change the hash between platforms.
    for (const char c : drawing) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    static const char digits[] = "0123456789abcdef";
    std::string id = "clip-";
    // From the top four bits down to the lowest: always 16 digits, leading zeros kept. shift must
    // be signed, as the loop ends when it reaches -4.
    for (int shift = 60; shift >= 0; shift -= 4) id += digits[(hash >> shift) & 15];
    return id;
}

// Coordinates: two decimals are far below a pixel.
std::string num(double v) { return formatFixed(v, 2); }

// The value goes in unescaped, which suits the colours, numbers and fixed words passed here; free
// text needs escapeXml first.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

// The fill and outline attributes of a shape. A shape with no fill says so
// when it is outlined (SVG fills black by default); a filled one without
// outline says so for paths, whose default is none anyway in a group.
std::string paintAttributes(const Paint& p, bool strokeNone) {
    std::string out;
    if (p.fill) {
        out += attribute("fill", colourText(p.fillColour));
        if (p.fillOpacity < 1.0) out += attribute("fill-opacity", num(p.fillOpacity));
    } else {
        // Left out, the shape would inherit the text colour that canvas sets as the fill of the
        // root element.
        out += attribute("fill", "none");
    }
    if (p.stroke) {
        out += attribute("stroke", colourText(p.strokeColour));
        if (p.strokeWidth != 1.0) out += attribute("stroke-width", num(p.strokeWidth));
        if (p.round) out += " stroke-linejoin=\"round\" stroke-linecap=\"round\"";
        if (p.dashed) out += " stroke-dasharray=\"6 4\"";
    } else if (strokeNone && p.fillOpacity < 1.0) {
        out += attribute("stroke", "none");
    }
    return out;
}

}  // namespace

std::string escapeXml(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (const char c : in) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // Bytes of multi-byte UTF-8 characters pass through unchanged: the cast below makes
            // them 128 or more, not negative and so below 0x20.
            default:
                // Control characters are not allowed in XML 1.0 at all.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string colourText(uint32_t bgr) {
    static const char digits[] = "0123456789abcdef";
    // Red is the lowest byte, so taking the bytes from the bottom up gives the order SVG wants:
    // 0x00FF8000 becomes 00, 80, ff and so "#0080ff". The top byte is ignored.
    const unsigned bytes[3] = {bgr & 0xFFu, (bgr >> 8) & 0xFFu, (bgr >> 16) & 0xFFu};
    std::string out = "#";
    for (unsigned b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

void SvgPainter::canvas(const Canvas& c) {
    out_.clear();
    const std::string width = std::to_string(c.width), height = std::to_string(c.height);
    // Font and fill set here are inherited by the elements inside, which is why text() writes a
    // fill only for another colour.
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
            "\" viewBox=\"0 0 " + width + " " + height + "\" font-family=\"" + fontFamily + "\" fill=\"" +
            colourText(textColour) + "\" role=\"img\">\n";
    out_ += "<title>" + escapeXml(c.title) + "</title>\n";
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

void SvgPainter::line(const Line& l) {
    out_ += "<line x1=\"" + num(l.from.x) + "\" y1=\"" + num(l.from.y) + "\" x2=\"" + num(l.to.x) + "\" y2=\"" +
            num(l.to.y) + "\" stroke=\"" + colourText(l.colour) + "\" stroke-width=\"" + num(l.width) + "\"" +
            (l.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
}

void SvgPainter::rect(const Rect& r) {
    out_ += "<rect x=\"" + num(r.x) + "\" y=\"" + num(r.y) + "\" width=\"" + num(r.width) + "\" height=\"" +
            num(r.height) + "\"" + paintAttributes(r.paint, false) + "/>\n";
}

void SvgPainter::circle(const Circle& c) {
    out_ += "<circle cx=\"" + num(c.centre.x) + "\" cy=\"" + num(c.centre.y) + "\" r=\"" + num(c.radius) + "\"" +
            paintAttributes(c.paint, false) + "/>\n";
}

void SvgPainter::path(const Path& p) {
    // A closed run of (1, 2) and (3, 4) becomes "M1.00 2.00 L3.00 4.00 Z". Each run starts with
    // its own M, so separate runs are not joined by a line.
    std::string d;
    for (const std::vector<Point>& run : p.runs) {
        for (size_t i = 0; i < run.size(); ++i) {
            d += i == 0 ? 'M' : 'L';
            d += num(run[i].x) + ' ' + num(run[i].y) + ' ';
        }
        if (p.closed) d += "Z ";
    }
    // Nothing to draw, and pop_back on an empty string would be undefined.
    if (d.empty()) return;
    d.pop_back();
    out_ += "<path d=\"" + d + "\"" + paintAttributes(p.paint, true) + "/>\n";
}

void SvgPainter::text(const Text& t) {
    // Indexed by the anchor's enum value, so the order here must match the enum's.
    static const char* const anchors[] = {"start", "middle", "end"};
    out_ += "<text x=\"";
    out_ += num(t.at.x);
    out_ += "\" y=\"";
    out_ += num(t.at.y);
    out_ += "\" text-anchor=\"";
    out_ += anchors[static_cast<int>(t.anchor)];
    out_ += "\" font-size=\"";
    out_ += std::to_string(t.size);
    out_ += '"';
    if (t.bold) out_ += " font-weight=\"bold\"";
    if (t.colour != textColour) out_ += attribute("fill", colourText(t.colour));
    // A quarter turn anticlockwise about the text's own anchor point, so it reads upwards and the
    // point stays where the caller put it.
    if (t.vertical) {
        out_ += " transform=\"rotate(-90 ";
        out_ += num(t.at.x);
        out_ += ' ';
        out_ += num(t.at.y);
        out_ += ")\"";
    }
    out_ += '>';
    out_ += escapeXml(t.text);
    out_ += "</text>\n";
}

void SvgPainter::clip(const Clip& c) {
    // Taken before anything is appended: the id hashes all text so far, so a second clip in the
    // same chart hashes a longer text.
    const std::string id = clipId(out_);
    out_ += "<clipPath id=\"" + id + "\"><rect x=\"" + num(c.x) + "\" y=\"" + num(c.y) + "\" width=\"" +
            num(c.width) + "\" height=\"" + num(c.height) + "\"/></clipPath>\n";
    out_ += "<g clip-path=\"url(#" + id + ")\">\n";
}

// Closes the innermost open group, whichever call opened it, so clip and crisp pairs must nest
// properly.
void SvgPainter::unclip() { out_ += "</g>\n"; }

void SvgPainter::crisp() { out_ += "<g shape-rendering=\"crispEdges\">\n"; }

void SvgPainter::uncrisp() { out_ += "</g>\n"; }

void SvgPainter::finish() { out_ += "</svg>\n"; }

std::string lineChart(const Chart& chart) {
    SvgPainter painter;
    drawLineChart(chart, painter);
    return painter.svg();
}

std::string colourMap(const ColourMap& map) {
    SvgPainter painter;
    drawColourMap(map, painter);
    return painter.svg();
}

}  // namespace caloria::plot
