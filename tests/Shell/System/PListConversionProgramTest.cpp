// svc_probe's property-list conversion, which reads and writes with the
// service clients' own reader and writers: a date in a file comes back as
// the text it was, or the file is refused as it is read.

#include "Platform/PList.h"
#include "Platform/PListBinary.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct ConversionRun {
    int exitCode = -1;
    std::string out;  // its output and its log
};

// `svc_probe plist from to`: the file's other form written to "to".
ConversionRun convertPList(const std::string& from, const std::string& to) {
    const std::string program = (std::filesystem::path(TOVIK_PROGRAM).parent_path() / "tools/svc_probe").string();
    const std::string command = program + " plist '" + from + "' '" + to + "' 2>&1";
    ConversionRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// An XML file holding a date, converted to the binary form and that back to
// XML: the date comes back as it was written. One the XML writer could not
// write as it stands (a sign in the year, a day the month lacks) is refused
// as the file is read, with the date named in the log, and nothing is written.
TEST(PListConversionProgramTest, ADateComesBackAsItWasOrTheFileIsRefused) {
    struct Case {
        const char* label;
        const char* date;
        bool converts;
    } cases[] = {
        {.label = "a leap day", .date = "2024-02-29T12:30:05Z", .converts = true},
        {.label = "a date of the first century", .date = "0001-01-01T00:00:00Z", .converts = true},
        {.label = "a minus sign in the year", .date = "-001-01-01T00:00:00Z", .converts = false},
        {.label = "a day February lacks", .date = "2001-02-30T00:00:00Z", .converts = false},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string date = std::string("<date>") + c.date + "</date>";
        const std::string xml = dir.write(
            "in.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>when</key>" +
                            date + "<key>what</key><string>kept</string></dict></plist>\n");
        const ConversionRun toBinary = convertPList(xml, dir / "binary.plist");
        if (!c.converts) {
            EXPECT_NE(toBinary.exitCode, 0) << c.label << "\n" << toBinary.out;
            EXPECT_NE(toBinary.out.find(c.date), std::string::npos) << c.label << ": the log names the date\n"
                                                                     << toBinary.out;
            EXPECT_FALSE(std::filesystem::exists(dir / "binary.plist")) << c.label;
            continue;
        }
        ASSERT_EQ(toBinary.exitCode, 0) << c.label << "\n" << toBinary.out;
        const ConversionRun toXml = convertPList(dir / "binary.plist", dir / "back.plist");
        ASSERT_EQ(toXml.exitCode, 0) << c.label << "\n" << toXml.out;
        const std::string back = TestSupport::readText(dir / "back.plist");
        EXPECT_NE(back.find(date), std::string::npos) << c.label << "\n" << back;
        EXPECT_NE(back.find("<string>kept</string>"), std::string::npos) << c.label << "\n" << back;
    }
}

// A binary file's date converted to XML: the XML form holds a date to the
// second in the years 0000 to 9999, so a fraction is cut to the second at or
// before it (as the converter's help says), and a date outside those years
// refuses the file, with a line that says so, nothing written: the XML
// writer would put the reference date in its place.
TEST(PListConversionProgramTest, ABinaryDateTheXMLFormCannotHoldIsRefused) {
    struct Case {
        const char* label;
        double seconds;     // since 2001-01-01
        const char* xml;    // the date written, null: refused
    } cases[] = {
        {.label = "the last second of the year 9999", .seconds = 252423993599.0, .xml = "9999-12-31T23:59:59Z"},
        {.label = "the first second of the year 0000", .seconds = -63145526400.0, .xml = "0000-01-01T00:00:00Z"},
        {.label = "a fraction after the reference date", .seconds = 1.75, .xml = "2001-01-01T00:00:01Z"},
        {.label = "a fraction before the reference date", .seconds = -0.25, .xml = "2000-12-31T23:59:59Z"},
        {.label = "the year 10000", .seconds = 252423993600.0, .xml = nullptr},
        {.label = "the year -1", .seconds = -63145526401.0, .xml = nullptr},
        {.label = "1e18 seconds on", .seconds = 1e18, .xml = nullptr},
        {.label = "1e18 seconds before", .seconds = -1e18, .xml = nullptr},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string binary = dir.write(
            "in.plist", Tovik::PListBinary::write(Tovik::PList::dict(
                            {{"when", Tovik::PList::date(c.seconds)}, {"what", Tovik::PList::string("kept")}})));
        const ConversionRun toXml = convertPList(binary, dir / "out.plist");
        if (c.xml == nullptr) {
            EXPECT_NE(toXml.exitCode, 0) << c.label << "\n" << toXml.out;
            EXPECT_NE(toXml.out.find("outside the years 0000 to 9999"), std::string::npos) << c.label << "\n"
                                                                                         << toXml.out;
            EXPECT_FALSE(std::filesystem::exists(dir / "out.plist")) << c.label;
            continue;
        }
        ASSERT_EQ(toXml.exitCode, 0) << c.label << "\n" << toXml.out;
        const std::string xml = TestSupport::readText(dir / "out.plist");
        EXPECT_NE(xml.find(std::string("<date>") + c.xml + "</date>"), std::string::npos) << c.label << "\n" << xml;
        EXPECT_NE(xml.find("<string>kept</string>"), std::string::npos) << c.label << "\n" << xml;
    }
}

}  // namespace
