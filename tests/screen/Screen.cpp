#include "tests/screen/Screen.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace kestran::testing {

namespace {

// The attributes other than colour that SGR switches on, and the codes that
// switch them off again (22 ends both bold and faint).
struct Attributes {
    unsigned bits = 0;
    void set(int code) { bits |= 1u << code; }
    bool has(int code) const { return (bits & (1u << code)) != 0; }
    void clear(int code) {
        if (code == 22) bits &= ~((1u << 1) | (1u << 2));
        else bits &= ~(1u << (code - 20));
    }
};

struct Pen {
    int foreground = kDefaultColour;
    int background = kDefaultColour;
    Attributes attributes;
};

int extendedColour(const std::vector<int>& codes, std::size_t& i) {
    // 38;5;n and 38;2;r;g;b; only the first 16 of the 256 are PC colours.
    if (i + 2 < codes.size() && codes[i + 1] == 5) {
        int n = codes[i + 2];
        i += 2;
        return n < 16 ? pcColourOfAnsi(n) : kOtherColour;
    }
    if (i + 1 < codes.size() && codes[i + 1] == 2) i += 4;
    return kOtherColour;
}

void applySgr(const std::string& parameters, Pen& pen) {
    std::vector<int> codes;
    std::string field;
    std::istringstream in(parameters);
    while (std::getline(in, field, ';')) codes.push_back(field.empty() ? 0 : std::stoi(field));
    if (codes.empty()) codes.push_back(0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        int code = codes[i];
        if (code == 0) pen = Pen{};
        else if (code >= 1 && code <= 9) pen.attributes.set(code);
        else if (code >= 21 && code <= 29) pen.attributes.clear(code);
        else if (code >= 30 && code <= 37) pen.foreground = pcColourOfAnsi(code - 30);
        else if (code == 38) pen.foreground = extendedColour(codes, i);
        else if (code == 39) pen.foreground = kDefaultColour;
        else if (code >= 40 && code <= 47) pen.background = pcColourOfAnsi(code - 40);
        else if (code == 48) pen.background = extendedColour(codes, i);
        else if (code == 49) pen.background = kDefaultColour;
        else if (code >= 90 && code <= 97) pen.foreground = pcColourOfAnsi(code - 90 + 8);
        else if (code >= 100 && code <= 107) pen.background = pcColourOfAnsi(code - 100 + 8);
        else pen.attributes.set(0);  // anything else is an attribute this program never sets
    }
}

// The default foreground is the light grey that a run starts in.
int shownForeground(const Cell& cell) { return cell.foreground == kDefaultColour ? 7 : cell.foreground; }

std::string colourName(int colour) {
    if (colour == kDefaultColour) return "default";
    if (colour == kOtherColour) return "a non-PC colour";
    return std::to_string(colour);
}

// The rows a terminal of this size shows after the lines: each line takes
// as many rows as its length needs (at least one, and a text that fills the
// last column adds no empty row), and the text area is every row but the
// last, scrolling up once the cursor would pass its bottom.
struct Expected {
    std::vector<ShownLine> rows;  // height rows, the blank ones empty
    int cursorRow = 0;
};

Expected expectedRows(const std::vector<ShownLine>& lines, int width, int height) {
    std::vector<ShownLine> written;
    for (const ShownLine& line : lines) {
        if (line.text.empty()) written.push_back(line);
        for (std::size_t at = 0; at < line.text.size(); at += static_cast<std::size_t>(width))
            written.push_back({line.colour, line.text.substr(at, static_cast<std::size_t>(width))});
    }
    int textArea = height - 1;
    int count = static_cast<int>(written.size());
    int top = std::max(0, count - (textArea - 1));
    Expected expected;
    expected.rows.assign(static_cast<std::size_t>(height), ShownLine{7, ""});
    std::copy(written.begin() + top, written.end(), expected.rows.begin());
    expected.cursorRow = count - top;
    return expected;
}

// The differences in one row, or nothing when it is as expected.
std::string rowDifference(int rowNumber, const std::vector<Cell>& row, const ShownLine& expected) {
    // A trailing space shows as nothing: the cell loop below checks that
    // it was written, on black.
    std::string shown = rowText(row);
    std::string prefix = "row " + std::to_string(rowNumber) + ": ";
    if (shown != expected.text.substr(0, expected.text.find_last_not_of(' ') + 1))
        return prefix + "expected \"" + expected.text + "\" but the screen shows \"" + shown + "\"";
    for (std::size_t column = 0; column < row.size(); ++column) {
        const Cell& cell = row[column];
        bool insideText = column < expected.text.size();
        if (!insideText && !cell.written) continue;
        bool colourWrong = insideText && cell.character != ' ' && shownForeground(cell) != expected.colour;
        if (colourWrong || cell.background != 0 || cell.otherAttributes || (insideText && !cell.written))
            return prefix + "column " + std::to_string(column) + " '" + cell.character + "' is in colour " +
                   colourName(shownForeground(cell)) + " on " + colourName(cell.background) +
                   (cell.otherAttributes ? " with other attributes" : "") + ", expected colour " +
                   std::to_string(expected.colour) + " on 0 (black)";
    }
    return "";
}

}  // namespace

std::string rowText(const std::vector<Cell>& row) {
    std::string text;
    for (const Cell& cell : row) text += cell.character;
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

int pcColourOfAnsi(int ansi) {
    constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPcOfAnsi[ansi & 7] + (ansi & 8);
}

std::vector<std::vector<Cell>> parseCapture(const std::string& capture, int width, int height) {
    std::vector<std::vector<Cell>> rows;
    Pen pen;  // attributes carry on from one row of the capture to the next
    std::istringstream lines(capture);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<Cell> row;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
                std::size_t end = line.find_first_not_of("0123456789;:", i + 2);
                if (end == std::string::npos) break;
                if (line[end] == 'm') applySgr(line.substr(i + 2, end - i - 2), pen);
                i = end;
                continue;
            }
            row.push_back({line[i], pen.foreground, pen.background, pen.attributes.bits != 0, true,
                           pen.attributes.has(1), pen.attributes.has(5)});
        }
        if (row.size() < static_cast<std::size_t>(width)) row.resize(static_cast<std::size_t>(width));
        rows.push_back(row);
    }
    while (rows.size() < static_cast<std::size_t>(height)) rows.emplace_back(static_cast<std::size_t>(width));
    return rows;
}

Screen readScreen(const TmuxPane& pane) {
    // The capture first: a state read after it is at least as new, so a
    // screen that shows a line also shows the state the line was written in.
    Screen screen;
    screen.capture = pane.capture();
    screen.pane = pane.state();
    screen.rows = parseCapture(screen.capture, screen.pane.width, screen.pane.height);
    return screen;
}

::testing::AssertionResult showsExactly(const Screen& screen, const std::vector<ShownLine>& lines) {
    const PaneState& pane = screen.pane;
    std::vector<std::string> differences;
    if (pane.height < 3 || static_cast<int>(screen.rows.size()) != pane.height)
        differences.push_back("the capture has " + std::to_string(screen.rows.size()) + " rows for a pane of " +
                              std::to_string(pane.height));
    else {
        Expected expected = expectedRows(lines, pane.width, pane.height);
        for (int row = 0; row < pane.height; ++row) {
            std::string difference = rowDifference(row, screen.rows[static_cast<std::size_t>(row)],
                                                   expected.rows[static_cast<std::size_t>(row)]);
            if (!difference.empty()) differences.push_back(difference);
        }
        if (!pane.cursorVisible) differences.push_back("the cursor is hidden after the exit");
        if (pane.cursorRow != expected.cursorRow || pane.cursorColumn != 0)
            differences.push_back("the cursor is at row " + std::to_string(pane.cursorRow) + " column " +
                                  std::to_string(pane.cursorColumn) + ", expected row " +
                                  std::to_string(expected.cursorRow) + " column 0");
        if (pane.scrollTop != 0 || pane.scrollBottom != pane.height - 1)
            differences.push_back("the scroll region is rows " + std::to_string(pane.scrollTop) + " to " +
                                  std::to_string(pane.scrollBottom) + ", expected the whole screen");
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    std::string message;
    for (const std::string& difference : differences) message += difference + "\n";
    return ::testing::AssertionFailure() << message << dump(screen);
}

std::string dump(const Screen& screen) {
    const PaneState& pane = screen.pane;
    std::ostringstream out;
    out << "Screen " << pane.width << "x" << pane.height << ", cursor "
        << (pane.cursorVisible ? "visible" : "hidden") << " at row " << pane.cursorRow << " column "
        << pane.cursorColumn << ", scroll region rows " << pane.scrollTop << " to " << pane.scrollBottom
        << ". Under each row the PC colour of each character (hex), ! where it is not on black:\n";
    std::string rule = "    +" + std::string(static_cast<std::size_t>(pane.width), '-') + "+\n";
    out << rule;
    for (std::size_t row = 0; row < screen.rows.size(); ++row) {
        std::string text;
        std::string colours;
        for (const Cell& cell : screen.rows[row]) {
            text += cell.character;
            if (cell.character == ' ') colours += cell.written && cell.background != 0 ? '!' : ' ';
            else if (cell.background != 0 || cell.otherAttributes || shownForeground(cell) < 0) colours += '!';
            else colours += "0123456789ABCDEF"[shownForeground(cell)];
        }
        out << std::setw(3) << row << " |" << text << "|\n";
        if (colours.find_first_not_of(' ') != std::string::npos) out << "    |" << colours << "|\n";
    }
    out << rule << "tmux's capture with its colour codes:\n" << screen.capture << "\033[0m\n";
    return out.str();
}

}  // namespace kestran::testing
