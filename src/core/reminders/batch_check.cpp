#include "core/reminders/batch_check.h"

#include "core/base/huge_pages.h"
#include "core/reminders/placeholders.h"
#include "core/reminders/sms_meter.h"
#include "core/store/do_not_text.h"
#include "core/store/phone_number.h"
#include "core/store/schemas.h"
#include "core/tables/date_time.h"
#include "core/tables/mem_data.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// A number and appointment as a key of fixed size: the number's digits as a number behind a
// leading 1, so that "04..." and "4..." stay apart. A number of more digits than that holds is
// kept as text (numbers are seldom so long).
struct Appointment {
    uint64_t digits = 0; // 0: an empty slot
    int32_t date = 0;
    int32_t time = 0; // -1 when there is none
    bool operator==(const Appointment&) const = default;
};
constexpr size_t kPackedDigits = 18;

uint64_t packedDigits(std::string_view digits) {
    uint64_t packed = 1;
    for (const char d : digits)
        packed = packed * 10 + static_cast<uint64_t>(d - '0');
    return packed;
}

// The appointments seen so far, held in the slots of one flat table (open addressing): a batch
// of hundreds of thousands is checked with one look into memory per reminder and no allocation.
// At that size the table is larger than the processor's caches, and each look would wait for
// memory: the caller names the appointments a few rows ahead (prefetch), so that their slots are
// on their way by the time they are looked at.
class SeenAppointments {
public:
    explicit SeenAppointments(std::size_t expected) {
        std::size_t size = 16;
        while (size < 2 * expected)
            size *= 2;
        // In large pages where the system has them: random looks then miss its address cache
        // far less.
        slots_.reserve(size);
        adviseHugePages(slots_.data(), size * sizeof(Appointment));
        slots_.resize(size);
    }
    void prefetch(std::string_view digits, int32_t date, int32_t time) const {
        if (digits.size() > kPackedDigits)
            return;
        const Appointment* slot = &slots_[home({packedDigits(digits), date, time})];
#if defined(__GNUC__)
        // GCC drops a prefetch whose address only a loop without side effects computes (the
        // digits' packing), and the loop with it; an empty step it cannot look through keeps both.
        asm volatile("" : "+r"(slot));
        __builtin_prefetch(slot);
#endif
    }
    // False when the appointment was there already.
    bool insert(std::string_view digits, int32_t date, int32_t time) {
        if (digits.size() > kPackedDigits)
            return long_
                .insert(std::string(digits) + '|' + std::to_string(date) + '|' +
                        std::to_string(time))
                .second;
        const Appointment a{packedDigits(digits), date, time};
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(a);; i = (i + 1) & mask) {
            if (slots_[i].digits == 0) {
                slots_[i] = a;
                return true;
            }
            if (slots_[i] == a)
                return false;
        }
    }

private:
    std::size_t home(const Appointment& a) const {
        uint64_t h =
            a.digits * 0x9E3779B97F4A7C15ULL ^
            ((uint64_t(uint32_t(a.date)) << 32) | uint32_t(a.time)) * 0xC2B2AE3D27D4EB4FULL;
        h ^= h >> 29;
        return h & (slots_.size() - 1);
    }

    std::vector<Appointment> slots_;
    std::unordered_set<std::string> long_;
};

std::optional<int32_t> integer(const FieldValue& v) {
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i;
    return std::nullopt;
}

} // namespace

std::vector<BatchProblem> checkBatch(const TdxMemData& pending, double now,
                                     const DoNotTextSet& doNotText) {
    const int numberField = pending.FieldIndex(fields::contact_no);
    const int nameField = pending.FieldIndex(fields::name);
    const int dateField = pending.FieldIndex(fields::appointment_date);
    const int timeField = pending.FieldIndex(fields::appointment_time);
    const int messageField = pending.FieldIndex(fields::message);
    const int daysBeforeField = pending.FieldIndex(fields::days_before_appointment);
    const int32_t today = datePart(now);
    const int32_t nowMs = timePart(now);

    std::vector<BatchProblem> problems;
    SeenAppointments seen(static_cast<std::size_t>(pending.RowCount()));
    // A batch mostly repeats a few standard messages: each is measured and searched once in a
    // row.
    std::string_view lastMessage;
    int lastParts = -1;
    bool lastUnfilled = false;
    // The digits of the rows up to kAhead ahead, whose appointments are already asked for.
    constexpr int kAhead = 8;
    std::array<std::string, kAhead> digitsAhead;
    auto lookAhead = [&](int row) {
        std::string& digits = digitsAhead[static_cast<size_t>(row % kAhead)];
        digits.clear();
        appendPhoneDigits(digits, pending.CellString(row, numberField));
        const std::optional<int32_t> date = integer(pending.CellValue(row, dateField));
        if (!digits.empty() && date)
            seen.prefetch(digits, *date, integer(pending.CellValue(row, timeField)).value_or(-1));
    };
    for (int row = 0; row < kAhead && row < pending.RowCount(); ++row)
        lookAhead(row);
    for (int row = 0; row < pending.RowCount(); ++row) {
        // Views into the rows: a batch of many thousands is checked without a copy per value.
        const std::string_view number = pending.CellString(row, numberField);
        auto report = [&](std::string problem) {
            problems.push_back({row + 1, std::string(number),
                                std::string(pending.CellString(row, nameField)),
                                std::move(problem)});
        };

        const std::optional<int32_t> date = integer(pending.CellValue(row, dateField));
        const std::optional<int32_t> time = integer(pending.CellValue(row, timeField));
        if (!date) {
            report("No appointment date");
        } else if (*date < today || (*date == today && time && *time < nowMs)) {
            report("Appointment already past");
        } else if (int64_t(*date) - integer(pending.CellValue(row, daysBeforeField)).value_or(0) <
                   today) { // wide: a file may hold any days before
            report("Send date already past");
        }

        const std::string& digits = digitsAhead[static_cast<size_t>(row % kAhead)];
        const bool hasDigits = !digits.empty();
        const bool listed = hasDigits && doNotText.containsDigits(digits);
        if (hasDigits && date && !seen.insert(digits, *date, time.value_or(-1)))
            report("Same number and appointment twice");

        if (!isSendableNumber(number))
            report("Not a valid number");

        const std::string_view message = pending.CellString(row, messageField);
        if (lastParts < 0 || message != lastMessage) {
            lastMessage = message;
            lastParts = measureSms(message).parts;
            lastUnfilled = holdsPlaceholder(message);
        }
        const int parts = lastParts;
        if (parts > 1)
            report("Longer than one SMS (" + std::to_string(parts) + " SMS)");
        if (lastUnfilled)
            report("Date or time mark (| or ~) not filled in");

        if (listed)
            report("On the do-not-text list");
        if (row + kAhead < pending.RowCount())
            lookAhead(row + kAhead); // takes the place of this row's digits
    }
    return problems;
}
