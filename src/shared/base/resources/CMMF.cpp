// CMMF and CMMF_Wr over the platform's mapped files, with the client's reports and boxes.
#include "shared/base/resources/CMMF.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"

namespace {

// The platform says "cannot open ..." when the file itself could not be opened; anything else
// is a failure to map it.
bool IsOpenFailure(const velmor::Error& error) {
    // Position 0 makes rfind test just the start of the message, so the words further along do not
    // count. The test is case-sensitive, and the result picks the wording and, in CMMF_Wr::Open,
    // whether a box is shown.
    return error.message.rfind("cannot open", 0) == 0;
}

// The arguments are fixed, so a format passed here must take a %s and then a %d. A result longer
// than 1199 characters is cut.
std::string Format(const char* format, const std::string& name, int error) {
    char text[1200];
    std::snprintf(text, sizeof text, format, name.c_str(), error);
    return text;
}

}  // namespace

CMMF::CMMF(std::string_view name) : m_name(name) {
    QZReport::message("CMMF::CMMF: begin. file '%s'\n", m_name.c_str());
}

CMMF::~CMMF() {
    Close();
}

// An empty name gives null with no report and leaves an earlier mapping in place. With a name, the
// old mapping is released first, so pointers from an earlier Open are invalid even when the new
// one fails.
const std::uint8_t* CMMF::Open() {
    if (m_name.empty()) return nullptr;
    Close();
    // errno is cleared so a stale number is not reported, and copied right after the call, before
    // formatting or logging can change it.
    errno = 0;
    auto mapped = plat::MappedFile::openRead(m_name);
    const int error = errno;
    if (!mapped) {
        const std::string text =
            Format(IsOpenFailure(mapped.error()) ? "Failed to open mmf %s: Error %d."
                                                 : "Failed to create mapping for mmf %s: Error %d.",
                   m_name, error);
        QZReport::error("CMMF::Open: %s (%s)\n", text.c_str(), mapped.error().message.c_str());
        plat::messageBox(text, "MMF Error", plat::BoxButtons::Ok, plat::BoxIcon::Error);
        return nullptr;
    }
    m_file = std::move(mapped.value());
    return m_file.data().data();
}

void CMMF::Close() {
    m_file.close();
}

std::int32_t CMMF::Read(std::int64_t offset, std::int32_t length, void* destination) const {
    // Callers are meant to stay inside the file; a request that does not is cut to the file
    // rather than read past the mapping.
    const std::int64_t size = this->size();
    if (offset < 0 || length <= 0 || offset >= size) return 0;
    // With a size of 100, an offset of 90 and a length of 20, 10 bytes are copied. The count is at
    // most `length`, so it fits the 32-bit result.
    const std::int64_t count = std::min<std::int64_t>(length, size - offset);
    std::memcpy(destination, m_file.data().data() + offset, static_cast<std::size_t>(count));
    return static_cast<std::int32_t>(count);
}

// Nothing is created or resized here; the file is first touched in Open.
CMMF_Wr::CMMF_Wr(std::string_view name, std::int64_t size) : m_name(name), m_size(size) {
    QZReport::message("CMMF_Wr::CMMF_Wr(const char *theName, int theSize): begin.\n");
    QZReport::message("CMMF::CMMF: begin. file '%s'\n", m_name.c_str());
}

CMMF_Wr::~CMMF_Wr() {
    if (m_file.isOpen()) m_file.flush();
    m_file.close();
}

std::uint8_t* CMMF_Wr::Open() {
    m_file.close();
    errno = 0;
    // A size of zero or less is stopped before the cast, which would turn a negative size into a
    // huge one. The error made here does not start with "cannot open", so it takes the branch that
    // logs without a box.
    auto mapped = m_size > 0 ? plat::MappedFile::openReadWrite(m_name, static_cast<std::size_t>(m_size))
                             : velmor::Result<plat::MappedFile>(velmor::MakeError("cannot map zero bytes"));
    const int error = errno;
    if (!mapped) {
        if (IsOpenFailure(mapped.error())) {
            const std::string text = Format("Failed to open mmf_wr %s: Error %d.", m_name, error);
            QZReport::error("CMMF_Wr::Open: %s (%s)\n", text.c_str(), mapped.error().message.c_str());
            plat::messageBox(text, "MMF Error", plat::BoxButtons::Ok, plat::BoxIcon::Error);
        } else {
            const std::string text =
                Format("Failed to create mapping for mmf_wr %s: Error %d.", m_name, error);
            QZReport::error("CMMF_Wr::Open: %s\n", text.c_str());
        }
        return nullptr;
    }
    m_file = std::move(mapped.value());
    return m_file.writable().data();
}

bool CMMF_Wr::Flush() {
    return m_file.flush();
}
