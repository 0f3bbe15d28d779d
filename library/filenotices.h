#pragma once

#include <QHash>
#include <QPair>
#include <QString>

#include <functional>

// What the user has been told about the files the editor keeps for them, so that each problem
// with a file is told once: a file that cannot be opened, one that can be read but not written,
// one that was copied aside (its cause the copy), one that could not be read nor copied aside, a
// save that failed. A problem is told again when its cause changes (another reason from the
// system, another copy) or when it comes back after it had gone.
class FileNotices
{
public:
    enum class Problem { CannotOpen, ReadOnly, KeptAside, NotKeptAside, SaveFailed };
    // Called once the user can see a text (never when the program ends before it is shown).
    using Shown = std::function<void()>;
    // Shows a text to the user and calls `shown` once it is on screen, which may be later than
    // the call (a text that waits for the event loop).
    using Teller = std::function<void(const QString &title, const QString &text, const Shown &shown)>;
    // A teller that has shown the text by the time it returns.
    using ImmediateTeller = std::function<void(const QString &title, const QString &text)>;

    // Where the texts go; until one is set they are only logged.
    void setTeller(Teller teller) { m_teller = std::move(teller); }
    void setTeller(ImmediateTeller teller);

    // Tells `text` unless the same problem with the same cause was the last one told for `path`.
    // True when it told; `shown` is called once the user has seen it.
    bool tellOnce(Problem problem, const QString &path, const QString &cause, const QString &title,
                  const QString &text, const Shown &shown = Shown());
    // The problem is gone for `path`: the next one is told again.
    void resolved(Problem problem, const QString &path);

private:
    Teller m_teller;
    QHash<QPair<int, QString>, QString> m_told;
};
