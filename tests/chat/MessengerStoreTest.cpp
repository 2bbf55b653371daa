// The messenger's stores: the "/s" list, the "/b" address book and the "/r" bodies, their
// order, their limits and what they do with hostile text; and the mail dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "shared/base/chat/MessengerDate.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/foundation/QZReport.h"

namespace {

// Widens byte by byte without decoding UTF-8. A byte of 0x80 or more may be sign-extended, so \xC3
// becomes 0x00C3 or 0xFFC3 depending on whether char is signed. Both are above the ASCII letters,
// so the sort test with that name gives the same order either way.
std::u16string Wide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// Units outside ASCII become '?', so a comparison through this helper cannot tell one such unit
// from another. Control characters such as \x01 pass unchanged, which the address notes rely on.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// One block of a "/s" list.
std::string Block(std::int32_t id, std::string_view to, std::string_view from, std::string_view date,
                  std::string_view read = "1") {
    // The id line ends in a bare LF while the headers end in CR LF, so each block exercises both
    // line ends. The subject is derived from the id: block 13 carries "s13", which lets a test
    // tell whose headers it is reading.
    return std::to_string(id) + "\nTo: \"" + std::string(to) + "\" <" + std::string(to) + "@x>\r\nFrom: \"" +
           std::string(from) + "\" <f@x>\r\nDate: " + std::string(date) + "\r\nSubject: s" +
           std::to_string(id) + "\r\nRead: " + std::string(read) + "\r\n";
}

void List(std::string_view text) {
    ParseMessengerMessageList(Wide(text));
}

// Returns the ids in the store's own sort order, so a comparison with a literal list checks the
// sorting as well as the content.
std::vector<std::int32_t> StoredIds() {
    std::vector<std::int32_t> ids;
    // The lock is held over the whole loop because the Locked accessor hands out the live list.
    // std::mutex is not recursive, so nothing inside the loop may take it again.
    const std::lock_guard<std::mutex> guard(MessengerLock());
    for (const auto& m : MessengerMessagesLocked()) ids.push_back(m->id);
    return ids;
}

// Flattens each address to "name/note", with a trailing '*' when it is marked. The address field
// is left out, so entries that differ only there look the same here and have to be checked through
// CopyMessengerAddress.
std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    const std::lock_guard<std::mutex> guard(MessengerLock());
    for (const auto& a : MessengerAddressesLocked())
        names.push_back(Narrow(a->name) + "/" + Narrow(a->note) + (a->marked ? "*" : ""));
    return names;
}

// Sets TZ for the test's length, so that a host zone cannot move the dates.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        // The old value is copied into a string because the pointer from getenv may become invalid
        // once setenv replaces the variable.
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        // Changing the variable alone is not enough: tzset makes the C library read TZ again.
        tzset();
    }
    ~ScopedZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from TZ set to an empty string. The
    // destructor unsets the variable in the first case and restores the old text in the second.
    std::optional<std::string> m_old;
};

// The stores and the chat state are global to the process, so they are reset on both sides of each
// test. Otherwise records would leak into the next test and shift its indexes and counts.
class MessengerStore : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMessengerStores();
        ResetStaffChat();
        // Registered after the resets, so whatever they report stays out of the log. The callback
        // captures this, so TearDown has to remove it before the fixture object goes away.
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) { log.push_back(line.text); });
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        ResetMessengerStores();
        ResetStaffChat();
    }
    // Text of the lines reported since SetUp. It grows over the whole test; a test that counts
    // lines per case has to clear it itself.
    std::vector<std::string> log;
    int m_observer = 0;
};

TEST(MessengerDate, ReadsTheMailDateInUTCWhateverTheHostZone) {
    struct Case {
        std::string text;
        // 0 is success, -1 a blank text, -2 a text that does not fit the pattern or the word
        // tables, and -3 a well-formed date with a value out of range, such as day 0, hour 24 or
        // year 0.
        std::int32_t result;
        std::string fields;  // year-month-day hour:minute:second weekday yday, in UTC
        std::string shown;
    };
    // The zone offset is subtracted to reach UTC: 12:34:56 at -0800 gives 20:34:56, and at +0130
    // gives 11:04:56, written 11:4:56 because the fields are not padded. The day of the year
    // counts from 0, so 16 March 2001 is 31 + 28 + 15 = 74.
    const std::vector<Case> cases = {
        {"Fri, Mar 16 12:34:56 2001 PST", 0, "2001-3-16 20:34:56 w5 d74", "3/16/01"},
        {"  Fri, Mar 16 12:34:56 2001", 0, "2001-3-16 12:34:56 w5 d74", "3/16/01"},  // no zone: UT
        {"Fri, Mar 16 12:34:56 2001 +0130", 0, "2001-3-16 11:4:56 w5 d74", "3/16/01"},
        {"Fri, Mar 16 12:34:56 2001 -0800", 0, "2001-3-16 20:34:56 w5 d74", "3/16/01"},
        {"Fri, mar 16 12:34:56 2001 edt", 0, "2001-3-16 16:34:56 w5 d74", "3/16/01"},
        {"Fri, Mar 16 12:34:56 2001 CST", 0, "2001-3-16 18:34:56 w5 d74", "3/16/01"},
        {"Fri, Mar 16 12:34:56 2001 MDT", 0, "2001-3-16 18:34:56 w5 d74", "3/16/01"},
        {"Fri, Mar 16 12:34:56 2001 Z", 0, "2001-3-16 12:34:56 w5 d74", "3/16/01"},
        {"Fri, Mar 16 12:34:56 2001 UT", 0, "2001-3-16 12:34:56 w5 d74", "3/16/01"},
        {"Fri, Mar 16 12:34:56 2001 GMT", 0, "2001-3-16 12:34:56 w5 d74", "3/16/01"},
        // Summer in the host's zone changes nothing.
        {"Sat, Jul 14 12:00:00 2001 GMT", 0, "2001-7-14 12:0:0 w6 d194", "7/14/01"},
        // The zone moves the date across a year and a leap day.
        {"Mon, Dec 31 23:00:00 2001 -0130", 0, "2002-1-1 0:30:0 w2 d0", "1/1/02"},
        {"Tue, Feb 29 23:59:59 2000 -0100", 0, "2000-3-1 0:59:59 w3 d60", "3/1/00"},
        {"Mon, Jan 1 00:00:00 1900", 0, "1900-1-1 0:0:0 w1 d0", "1/1/00"},
        {"Tue, Apr 1 00:00:00 2104", 0, "2104-4-1 0:0:0 w2 d91", "4/1/04"},
        {"", -1, "", ""},
        {" \t\r\n", -1, "", ""},
        {"Fri, Xyz 16 12:34:56 2001", -2, "", ""},       // a month outside the table
        {"Fri, Mar 16 12:34:56 2001 QST", -2, "", ""},   // a zone outside the table
        {"Fri, Mar 16 12:34:56 2001 ABCD", -2, "", ""},  // a zone of four letters
        {"Fri, Mar 16 12:34:56 2001 J", -2, "", ""},     // J is no military zone
        {"Fri, Mar 16 12:34:56 2001 +01x0", -2, "", ""},
        {"Fri, Mar 16 12:34 2001", -2, "", ""},  // no seconds
        {"Fri, Mar 16 12:34:56", -2, "", ""},    // no year
        {"Fri, Mar x6 12:34:56 2001", -2, "", ""},
        {"Fri, Feb 29 12:34:56 2001", -3, "", ""},  // no leap day in 2001
        {"Fri, Mar 0 12:34:56 2001", -3, "", ""},
        {"Fri, Mar 16 24:00:00 2001", -3, "", ""},
        {"Fri, Mar 16 12:34:56 0", -3, "", ""},
        {"Fri, Mar 16 12:34:56 99999999999999999999", -3, "", ""},
    };
    // UTC, then zones on summer time on 16 March (Sydney) and in July (Berlin, Los Angeles).
    for (const char* zone :
         {"UTC0", "AEST-10AEDT,M10.1.0,M4.1.0/3", "CET-1CEST,M3.5.0,M10.5.0/3", "PST8PDT,M4.1.0,M10.5.0"}) {
        // Made anew for each zone. Its destructor puts the host's TZ back before the next pass, so
        // a failure in one zone does not colour another.
        const ScopedZone scoped(zone);
        for (const Case& c : cases) {
            MessengerCalendar calendar;
            calendar.day = 99;  // an error must leave nothing behind
            EXPECT_EQ(ParseMessengerDate(calendar, c.text), c.result) << c.text << " in " << zone;
            if (c.result != 0) {
                // The 99 set above must be gone: a failed parse clears the day and does not leave
                // the caller's old value standing.
                EXPECT_EQ(calendar.day, 0) << c.text;
                continue;
            }
            // The calendar counts years from 1900 and months from 0, like struct tm, hence the two
            // corrections. Day, weekday and day of the year are printed as stored.
            const std::string fields =
                std::to_string(calendar.year + 1900) + "-" + std::to_string(calendar.month + 1) + "-" +
                std::to_string(calendar.day) + " " + std::to_string(calendar.hour) + ":" +
                std::to_string(calendar.minute) + ":" + std::to_string(calendar.second) + " w" +
                std::to_string(calendar.weekday) + " d" + std::to_string(calendar.dayOfYear);
            EXPECT_EQ(fields, c.fields) << c.text << " in " << zone;
            EXPECT_EQ(Narrow(MessengerDateText(calendar)), c.shown) << c.text;
            // The result is in UTC, so the daylight flag stays 0 even when the test zone is on
            // summer time at that date.
            EXPECT_EQ(calendar.daylight, 0);
        }
    }
}

TEST(MessengerDate, EveryMonthByItsLetters) {
    const std::vector<std::string> months = {"JAN", "feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < months.size(); ++i) {
        MessengerCalendar calendar;
        // The weekday word is "Mon" for all twelve months, though the first is a Monday in only
        // some of them. The parser accepts it, so the weekday in the text is not checked against
        // the date.
        ASSERT_EQ(ParseMessengerDate(calendar, "Mon, " + months[i] + " 1 00:00:00 2010"), 0) << months[i];
        EXPECT_EQ(calendar.month, static_cast<std::int32_t>(i)) << months[i];
    }
}

TEST_F(MessengerStore, MessagesSortByRecipientThenTime) {
    // The edge case of the service's lists: anna of Mar 1, anna of Mar 2, then bob.
    List(Block(11, "anna", "z", "Fri, Mar 2 10:00:00 2001") +
         Block(12, "bob", "z", "Fri, Mar 1 10:00:00 2001") +
         Block(13, "anna", "z", "Fri, Mar 1 10:00:00 2001"));
    // The recipient decides first and the time second: 13 (anna, Mar 1), 11 (anna, Mar 2), then
    // 12, although bob's message is older than 11.
    EXPECT_EQ(StoredIds(), (std::vector<std::int32_t>{13, 11, 12}));
    const auto first = CopyMessengerMessage(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(Narrow(first->toName), "anna");
    EXPECT_EQ(Narrow(first->toAddress), "anna@x");
    EXPECT_EQ(Narrow(first->fromName), "z");
    EXPECT_EQ(Narrow(first->fromAddress), "f@x");
    EXPECT_EQ(Narrow(first->subject), "s13");
    EXPECT_EQ(Narrow(first->dateText), "3/1/01");
    EXPECT_EQ(first->read, 1);
    // A list carries headers only, so a fresh message has no body until AttachMessengerMessageBody
    // supplies one.
    EXPECT_EQ(first->bodyLoaded, 0);
    EXPECT_FALSE(first->body);

    // Dates over a long span keep their order: the key neither wraps nor ties on leap days.
    ResetMessengerMessages();
    // Id 7 is dated 2^31 seconds after the start of 1970, one more than a signed 32-bit count can
    // hold. With 1900 and 2104 at the ends, a key that wrapped would put some of these in the
    // wrong place. The "x" fills the weekday's position.
    List(Block(6, "c", "z", "x Jan 1 00:00:00 2001") + Block(1, "c", "z", "x Jan 1 00:00:00 1900") +
         Block(8, "c", "z", "x Apr 1 00:00:00 2104") + Block(3, "c", "z", "x Jan 1 00:00:00 2038") +
         Block(5, "c", "z", "x Dec 31 00:00:00 2000") + Block(2, "c", "z", "x Jun 1 00:00:00 1968") +
         Block(4, "c", "z", "x Feb 29 00:00:00 2000") + Block(7, "c", "z", "x Jan 19 03:14:08 2038"));
    EXPECT_EQ(StoredIds(), (std::vector<std::int32_t>{1, 2, 4, 5, 6, 3, 7, 8}));

    // Names compare unit by unit as unsigned values; messages to nobody group by sender.
    ResetMessengerMessages();
    List(Block(21, "", "bea", "x Mar 1 00:00:00 2001") + Block(22, "", "al", "x Mar 2 00:00:00 2001") +
         Block(23, "", "bea", "x Mar 3 00:00:00 2001") + Block(24, "", "al", "x Mar 4 00:00:00 2001") +
         Block(25, "\xC3", "al", "x Mar 1 00:00:00 2001") + Block(26, "Z", "al", "x Mar 1 00:00:00 2001"));
    // An empty recipient sorts before the others, and within that group al's two messages precede
    // bea's. Then comes "Z" (0x5A), before the \xC3 name, which a signed comparison of bytes would
    // have put first.
    EXPECT_EQ(StoredIds(), (std::vector<std::int32_t>{22, 24, 21, 23, 26, 25}));
    EXPECT_EQ(CountUnreadMessengerMessages(), 0);
}

TEST_F(MessengerStore, TheStoreHoldsAtMost1999AndResetsDestroyTheRecords) {
    std::string text;
    // A bare id line is a complete block. These have no names and no date, so they all tie in the
    // sort and keep their arrival order, which is why the last stored id can be checked below.
    for (std::int32_t id = 1; id <= 2005; ++id) text += std::to_string(id) + "\n";
    List(text);
    ASSERT_EQ(MessengerMessageCount(), kMaxMessengerRecords);
    EXPECT_EQ(StoredIds().back(), 1999);  // the 2000th block and all after it are ignored
    // A message without a Read header counts as unread.
    EXPECT_EQ(CountUnreadMessengerMessages(), 1999);
    // The return value is the number of units consumed. The text is 8 units long, so 8 tells the
    // caller that nothing is left to parse, although no record was added.
    EXPECT_EQ(AddMessengerMessage(u"To: \"t\"\n", 5000), 8u);  // a full store ends the text
    EXPECT_EQ(MessengerMessageCount(), kMaxMessengerRecords);

    // The result is the count before the removal, not after it. Indexes -1 and 1999 lie outside 0
    // to 1998 and remove nothing, and deleting index 0 still returns 1999 although 1998 remain.
    EXPECT_EQ(DeleteMessengerMessage(-1), 1999);
    EXPECT_EQ(DeleteMessengerMessage(1999), 1999);
    EXPECT_EQ(DeleteMessengerMessage(0), 1999);
    EXPECT_EQ(StoredIds().front(), 2);
    // Works by id, while DeleteMessengerMessage works by index. Id 1 was at index 0 and is gone,
    // so the next call fails; marking id 2 as read leaves 1998 - 1 = 1997 unread.
    EXPECT_TRUE(SetMessengerMessageRead(2, 1));
    EXPECT_FALSE(SetMessengerMessageRead(1, 1));
    EXPECT_EQ(CountUnreadMessengerMessages(), 1997);
    // Gives the index for an id: with 2 now at index 0, id 3 is at 1. A missing id gives -1.
    EXPECT_EQ(FindMessengerMessage(3), 1);
    EXPECT_EQ(FindMessengerMessage(1), -1);

    // The accessor returns a reference, so the test can write through it. A value other than 3 is
    // set first to show that the reset itself writes the 3.
    MessengerListState() = 2;
    ResetMessengerMessages();
    EXPECT_EQ(MessengerListState(), 3);
    EXPECT_EQ(MessengerMessageCount(), 0u);
    {
        const std::lock_guard<std::mutex> guard(MessengerLock());
        // Clearing a vector keeps its capacity, so a capacity of 0 shows that the storage was
        // released too.
        EXPECT_EQ(MessengerMessagesLocked().capacity(), 0u) << "the dropped records are destroyed";
    }
    List(Block(1, "a", "b", "x Mar 1 00:00:00 2001"));
    FreeMessengerMessages();
    EXPECT_EQ(MessengerMessageCount(), 0u);
}

TEST_F(MessengerStore, HostileBlocksAreKeptToThemselves) {
    // Both good blocks say Read: 0 and stand around the hostile one where possible, so damage
    // spreading backwards or forwards shows up as a missing id or a changed subject.
    const std::string good1 = Block(1, "anna", "x", "x Mar 1 00:00:00 2001", "0");
    const std::string good2 = Block(2, "bob", "x", "x Mar 1 00:00:00 2001", "0");
    const std::string big(300, 'w');
    struct Case {
        // Not just a label: the loop picks its extra checks and the expected log count by this
        // text, including the prefixes "read" and "bad". Renaming a case can change what is
        // tested.
        std::string name;
        std::string block;  // put between the two good blocks, or after them when it has no end
        std::string check;  // what the hostile message holds, or "-" when none is stored
    };
    // Two signs cancel out and the forty nines are held at 2147483647, while an odd number of
    // signs gives a negative id and no message. A Read value is the character minus '0', so 'x'
    // gives 120 - 48 = 72. An unclosed field runs to the end of its line, so the name "anna <a1"
    // overlaps the address "a1".
    const std::vector<Case> cases = {
        {"odd signs and digits", std::string(5001, '-') + std::string(5000, '9') + "\nSubject: q\n", "-"},
        {"even signs", "--" + std::string(40, '9') + "\nSubject: q\n", "2147483647 s'q'"},
        {"read at the end", "7\nSubject: q\nRead: ", "7 s'q' r0"},
        {"read not a digit", "7\nRead: x\n", "7 r72"},
        {"unclosed", "7\nTo: \"anna <a1\r\nFrom: <b2\n", "7 to'anna <a1' ta'a1' fa'b2'"},
        {"long fields", "7\nTo: \"" + big + "\" <" + big + ">\nSubject: " + big + "\n", "7 cut"},
        {"bad month", "7\nDate: Fri, Qqq 1 00:00:00 2001\n", "7 undated"},
        {"bad day", "7\nDate: Fri, Apr 31 00:00:00 2001\n", "7 undated"},
        {"bad zone", "7\nDate: Fri, Apr 1 00:00:00 2001 XYZ\n", "7 undated"},
        {"not an id", "-3 not an id\nSubject: q\n", "-"},
        {"CR only", "7\nSubject: q\rRead: 0\r", "7 s'q' r0"},
        {"no CR or LF", "7", "7"},
        {"no final LF", "7\nSubject: " + big, "7"},
    };
    for (const Case& c : cases) {
        ResetMessengerMessages();
        log.clear();
        // True when the block ends its last line. Without that line end, the id line of the second
        // good block would run into the hostile text, so such a block goes last.
        const bool open = c.block.back() == '\n' || c.block.back() == '\r';
        List(open ? good1 + c.block + good2 : good1 + good2 + c.block);
        EXPECT_GE(FindMessengerMessage(1), 0) << c.name;
        EXPECT_GE(FindMessengerMessage(2), 0) << c.name;
        const std::vector<std::int32_t> ids = StoredIds();
        // Stays "-" when the store holds nothing but the two good ids, which is how a case states
        // that its block was refused.
        std::string held = "-";
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(ids.size()); ++i) {
            const MessengerMessage m = *CopyMessengerMessage(i);
            // The limit is checked on the good messages as well, for every text field of the
            // header.
            for (const std::u16string* field :
                 {&m.toName, &m.toAddress, &m.fromName, &m.fromAddress, &m.subject})
                EXPECT_LE(field->size(), kMessengerFieldUnits) << c.name;
            // A line that is no id belongs to the block before it, so only the second good
            // block is always whole.
            if (m.id == 2) {
                EXPECT_EQ(Narrow(m.subject), "s2") << c.name;
            }
            if (m.id == 1 || m.id == 2) continue;
            held = std::to_string(m.id);
            // Fields of ten units or more are left out of the summary, so the 300-character ones
            // do not swell the expected text. Their length is tested separately below.
            if (!m.subject.empty() && m.subject.size() < 10) held += " s'" + Narrow(m.subject) + "'";
            if (c.name.starts_with("read") || c.name == "CR only") held += " r" + std::to_string(m.read);
            if (!m.toName.empty() && m.toName.size() < 10) held += " to'" + Narrow(m.toName) + "'";
            if (!m.toAddress.empty() && m.toAddress.size() < 10) held += " ta'" + Narrow(m.toAddress) + "'";
            if (!m.fromAddress.empty()) held += " fa'" + Narrow(m.fromAddress) + "'";
            // Requires all three long fields to sit exactly at the limit: cut there, not dropped
            // and not shortened further.
            if (m.subject.size() == kMessengerFieldUnits && m.toName.size() == kMessengerFieldUnits &&
                m.toAddress.size() == kMessengerFieldUnits)
                held += " cut";
            // A date that cannot be read does not cost the message its place: it is stored with a
            // time key of 0 and no date text.
            if (c.name.starts_with("bad") && m.timeKey == 0 && m.dateText.empty()) held += " undated";
        }
        EXPECT_EQ(held, c.check) << c.name;
        const bool logged = c.name == "long fields" || c.name == "no final LF" || c.name.starts_with("bad");
        const auto lines = std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.starts_with("AddMessengerMessage:");
        });
        // One line per message, not per field: "long fields" cuts three fields and still reports
        // once. The other cases must report nothing.
        EXPECT_EQ(lines, logged ? 1 : 0) << c.name;
    }
    // Without a final line end the last header still counts.
    ResetMessengerMessages();
    List("9\nSubject: last");
    ASSERT_EQ(MessengerMessageCount(), 1u);
    EXPECT_EQ(Narrow(CopyMessengerMessage(0)->subject), "last");
    // A text past the longest line is read only up to it.
    ResetMessengerMessages();
    std::string huge = "9\nSubject: ";
    // Pads the subject so that the text is exactly kMaxMessengerTextUnits long. The line end and
    // block 10 appended next lie wholly past the limit.
    huge += std::string(kMaxMessengerTextUnits - huge.size(), 'a');
    List(huge + "\n10\nSubject: past\n");
    EXPECT_EQ(StoredIds(), (std::vector<std::int32_t>{9}));
}

TEST_F(MessengerStore, BodiesAttachByIdAndLoseTheirEndMark) {
    List(Block(5, "a", "b", "x Mar 1 00:00:00 2001") + Block(6, "b", "b", "x Mar 1 00:00:00 2001"));
    struct Case {
        // An id line, then headers, then an empty line, then the body. The end mark is CR LF, a
        // dot and CR LF, five units, so "ab" is too short to hold it and is kept whole.
        std::string text;
        // The position in the sorted list, not the id: 5 is addressed to "a" and sits at 0, 6 to
        // "b" at 1. An unknown id or an empty text gives -1.
        std::int32_t index;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"6\r\nHeader: x\r\n\r\nHello\r\nthere\r\n.\r\n", 1, "Hello^~there"},
        {"5\r\n\r\nab", 0, "ab"},       // shorter than the end mark
        {"5\r\n\r\n\r\n.\r\n", 0, ""},  // only the end mark
        {"5\r\nno gap", 0, ""},
        {"5 no line end", 0, ""},
        {"7\r\n\r\nnobody", -1, ""},
        {"", -1, ""},
    };
    // Id 5 is attached several times on purpose: "ab" first, then an empty body, so a new body
    // must replace the old one.
    for (const Case& c : cases) {
        EXPECT_EQ(AttachMessengerMessageBody(Wide(c.text)), c.index) << c.text;
        if (c.index < 0) continue;
        const MessengerMessage m = *CopyMessengerMessage(c.index);
        EXPECT_EQ(m.bodyLoaded, 1);
        // A text without the empty line still counts as loaded, with a body that exists but is
        // empty. The pointer is therefore set even when there is nothing to show.
        ASSERT_TRUE(m.body);
        std::string body;
        // CR is shown as '^' and LF as '~', so the expected texts make the line ends visible.
        for (char16_t u : *m.body) body += u == u'\r' ? '^' : u == u'\n' ? '~' : static_cast<char>(u);
        EXPECT_EQ(body, c.body) << c.text;
    }
    // "DEAD" without a connection asks nothing and attaches nothing.
    EXPECT_EQ(AttachMessengerMessageBody(u"6\r\nDEAD\r\n"), -1);
}

TEST(MessengerFields, CopyDelimitedFieldFollowsTheClosingCharacter) {
    struct Case {
        std::u16string text;
        char16_t opening;
        // Counts a place for a terminator, as a buffer size would: 4 yields three units, "abc",
        // and 0 yields nothing.
        std::size_t size;
        std::string part;
    };
    // Brackets close with their partner, while a quote or a bar closes with itself. CR or the end
    // of the text also ends a field. The search for the opening stops at a line end or a NUL, so
    // "<next>" on the second line is not found. The NUL case passes its length of 5 because a
    // plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {u"\"carol\" <k7> (Shard A)", u'(', 256, "Shard A"},
        {u"\"carol\" <k7> (Shard A)", u'<', 256, "k7"},
        {u"\"carol\" <k7> (Shard A)", u'"', 256, "carol"},
        {u"x{in}y", u'{', 256, "in"},
        {u"x[in]y", u'[', 256, "in"},
        {u"x|in|y", u'|', 256, "in"},
        {u"<unclosed", u'<', 256, "unclosed"},
        {u"<cut\r>", u'<', 256, "cut"},
        {u"<abcdef>", u'<', 4, "abc"},
        {u"<abc>", u'<', 0, ""},
        {u"none", u'<', 256, ""},
        {u"line\r\n<next>", u'<', 256, ""},
        {std::u16string(u"a\0<b>", 5), u'<', 256, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(CopyDelimitedField(c.text, c.opening, c.size)), c.part);
}

TEST_F(MessengerStore, AddressesSortMarkedFirstThenByNameAndNote) {
    // The \x01 at the start of the note is what marks the entry; amy's \x06 does not. The mark
    // outranks the name, so "zed" comes first.
    const std::string marked = "\"zed\" <m1> (\x01 staff)\n";
    // The empty line adds no entry and the line with a single dot ends the list, so "late" is not
    // stored and six entries remain.
    ParseMessengerAddressList(
        Wide("\"carol\" <k7> (Shard A)\r\n\"bob\" <b1>\n\n" + marked +
             "\"carol\" <k8> (Shard 0)\n\"bob\" <b2>\n\"amy\" <a> (\x06)\n.\n\"late\" <l>\n"));
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"zed/\x01 staff*", "amy/\x06", "bob/", "bob/",
                                                       "carol/Shard 0", "carol/Shard A"}));
    // The note breaks the tie between the two carols: "Shard 0" sorts before "Shard A", so k7
    // comes last although it arrived first.
    const auto carol = CopyMessengerAddress(5);
    ASSERT_TRUE(carol);
    EXPECT_EQ(Narrow(carol->address), "k7");
    EXPECT_EQ(carol->marked, 0);
    // Equal entries keep their arrival order.
    EXPECT_EQ(Narrow(CopyMessengerAddress(2)->address), "b1");
    EXPECT_EQ(Narrow(CopyMessengerAddress(3)->address), "b2");
    EXPECT_FALSE(CopyMessengerAddress(6));
    // Returns the count before the removal, as for messages: 6 here, then 5 for index 9, which is
    // out of range and removes nothing.
    EXPECT_EQ(DeleteMessengerAddress(0), 6);
    EXPECT_EQ(DeleteMessengerAddress(9), 5);
    ResetMessengerAddresses();
    EXPECT_EQ(MessengerAddressCount(), 0u);

    // 1999 at most; long fields are cut with one log line each.
    std::string text;
    for (int i = 0; i < 2003; ++i) text += "\"n" + std::to_string(i) + "\" <a>\n";
    // Comes after 2003 entries, when the store is already full. It is not added, so its long name
    // is not cut and the log count below stays 0.
    text += "\"" + std::string(300, 'q') + "\"\n";
    ParseMessengerAddressList(Wide(text));
    EXPECT_EQ(MessengerAddressCount(), kMaxMessengerRecords);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.starts_with("AddMessengerAddress:"); }),
              0);
    ResetMessengerAddresses();
    // Two entries without closing characters. The second has no name, and an empty name sorts
    // first, so "unclosed" is at index 0 and the long name at 1.
    ParseMessengerAddressList(Wide("\"" + std::string(300, 'q') + "\" <a\n(unclosed"));
    ASSERT_EQ(MessengerAddressCount(), 2u);
    EXPECT_EQ(CopyMessengerAddress(1)->name.size(), kMessengerFieldUnits);
    EXPECT_EQ(Narrow(CopyMessengerAddress(1)->address), "a");
    EXPECT_EQ(Narrow(CopyMessengerAddress(0)->note), "unclosed");
    // The log has not been cleared since the start of the test, so this count of 1 relies on the
    // full-store part above having added none.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.starts_with("AddMessengerAddress:"); }),
              1);
}

}  // namespace
