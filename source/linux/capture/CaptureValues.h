#pragma once
// The camera value tables as our capture program reads them: the same
// property lists the application ships (built into the program), used to
// turn libgphoto2's choice texts ("f/5.6", "1/250", "0.5", "Auto") into the
// link's integers and back. Texts match when they name the same number
// (f-numbers, seconds, fractions, EV steps, ISO) or, otherwise, the same
// words regardless of case.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CaptureTableFile {
    const char* name;
    const char* xml;
};
extern const CaptureTableFile kCaptureTableFiles[];
extern const size_t kCaptureTableFileCount;

class CaptureValues {
public:
    struct Row {
        int32_t value = 0;
        std::string text;
        std::string nikonText;
    };
    // Reads the built-in tables; false when one does not parse.
    bool load();
    // The table's value for a camera's text, or 0 when none matches.
    int32_t valueForText(const std::string& field, const std::string& text, int32_t make) const;
    // Of the camera's choices, the one that names the table's value; empty
    // when none does.
    std::string choiceForValue(const std::string& field, int32_t value, int32_t make,
                               const std::vector<std::string>& choices) const;
    const std::vector<Row>* rows(const std::string& field) const;

    // Exposed for tests: whether a camera text and a table text match.
    static bool sameText(const std::string& camera, const std::string& table);

private:
    std::map<std::string, std::vector<Row>> mTables;
};
