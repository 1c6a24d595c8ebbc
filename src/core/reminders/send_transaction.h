#pragma once

// One batch send as a transaction over the files, so that a crash at any instant leaves the
// batch either pending or in the sent items, never both and never neither, and never silently
// pending again once the server may have taken it.
//
//   stamp        every pending reminder gets the report wishes and the batch identifier; the
//                pending file's bytes are formatted, and are the e-mail's body. The file is
//                written to disk beside the dialogue with the server. A journal of an earlier
//                attempt goes: the user has chosen to send again.
//   beforeDataEnd   the stamped pending file is on disk, and then the journal (send_journal.h),
//                before the end of the e-mail goes to the server; from then on the gateway may
//                hold the batch. When the pending file could not be written, the journal is
//                not written either and the end of the e-mail never goes out.
//   accepted     the server took the batch: the reminders are appended to the sent items,
//                sentitems.txt is written, the pending file is removed, the pending table
//                emptied and the journal cleared, in that order, before anything is shown.
//                The batch's rows move to a table of their own, for the print the user may
//                ask for.
//   refused      the server said no, never had the whole batch, or the pending file could not
//                be written: the journal goes, the batch stays pending.
// accepted and refused first wait for the pending file's write, whatever became of the
// dialogue; settlePendingFile does that alone, for a send that ends some other way.
// A batch whose end went out without a usable answer keeps its journal: it may have been
// delivered, and the next send or start asks.
//
// At start-up, findUnfinishedSend looks for a journal left behind. Where the files already tell
// the outcome (the sent items hold the batch: the server had accepted it), it finishes the move
// by itself; otherwise the user answers, and markUnfinishedSendAsSent or keepUnfinishedSendPending
// does what they chose. Nothing is ever mailed by itself.

#include "core/base/shared_text.h"
#include "core/reminders/send_journal.h"
#include "core/tables/app_paths.h"
#include "core/tables/atomic_file.h"

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

class TdxMemData;

// The files one send works on.
struct SendFiles {
    std::string reminders; // reminders.txt
    std::string sentItems; // sentitems.txt
    std::string journal;   // the send journal
    static SendFiles in(const AppPaths& paths);
};

class BatchTransaction {
public:
    BatchTransaction(TdxMemData& pending, TdxMemData& sent, SendFiles files);

    // now: when the send begins (local date-time), as the start-up question will name it.
    // Throws EFileError when the pending file may not be written (the guard said no).
    const SharedText& stamp(bool status, bool delivery, double batch, double now);
    // Waits for the pending file and writes the journal, and nothing else: safe from the thread
    // that talks to the server while the tables are left alone. Throws EFileError when either
    // cannot be written; then nothing more may be sent.
    void beforeDataEnd();
    // Returns the batch as it was sent: the rows the pending table held.
    std::unique_ptr<TdxMemData> accepted(int32_t today);
    void refused();
    // Waits for the pending file's write and, when it reached the disk, tells the pending
    // table's guard of the bytes. False when it failed: the file is as it was before the send.
    // Once done, later calls only say how it went.
    bool settlePendingFile();

    const SharedText& body() const { return body_; }

private:
    TdxMemData& pending_;
    TdxMemData& sent_;
    SendFiles files_;
    SharedText body_;
    // The pending file's write to disk, from stamp until it is settled. The guard of a shared
    // folder hears of the bytes only once they are on disk (it keeps the file's size and time
    // with them), on the thread that owns the tables, as it would after a write in stamp; told
    // before, it would take the old file, still on disk, for another copy's change. Meanwhile
    // its record is the file as it was, which stays right if the write fails, and nothing asks
    // it about this file: the guard looks at a file only when the program itself writes,
    // removes or catches up with it, and the caller keeps the pending list's other writers out
    // until the write is settled (the send window and its progress window are modal).
    std::unique_ptr<AtomicFileWriteInBackground> pendingWrite_;
    std::optional<bool> pendingWritten_; // how the write ended, once settled
    SendJournal journal_;
    // The body's hash for the journal, worked out beside the dialogue with the server, which
    // needs it only before the end of the e-mail.
    std::future<std::string> bodyHash_;
};

// A send that stopped where only the user can say what became of it.
struct UnfinishedSend {
    SendJournal journal;
    int reminders = 0; // the pending reminders of that batch
};

// Throws what the table files throw when they cannot be read or written; the journal then stays.
std::optional<UnfinishedSend> findUnfinishedSend(const SendFiles& files);
// The batch's reminders leave the pending file for the sent items with today as their create
// date; reminders of later batches stay pending.
void markUnfinishedSendAsSent(const SendFiles& files, const UnfinishedSend& send, int32_t today);
void keepUnfinishedSendPending(const SendFiles& files);
