// Message maps: each class that handles messages publishes a static table of
// {message, notification code, control id, handler} and a link to its base
// class's table. CDialog reads the tables; CWinApp reads them for commands
// that reach the application.
#pragma once

#include <windows.h>

#include <cstddef>

class CCmdTarget;

using MessageHandler = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;
    UINT code; // notification code of a WM_COMMAND entry, otherwise 0
    UINT id;   // control or command id of a WM_COMMAND entry, otherwise 0
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* base;
    const MessageMapEntry* entries;
    std::size_t count;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    virtual const MessageMap* GetMessageMap() const;

    // Runs the handler that this object's maps give for the message; false
    // when no map has one.
    bool HandleMapped(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

template <std::size_t N>
constexpr MessageMap MakeMessageMap(const MessageMap* base, const MessageMapEntry (&entries)[N])
{
    return MessageMap{base, entries, N};
}

// Adapters from the handler signatures the program uses to MessageHandler.

template <class T, void (T::*Handler)()> LRESULT CallVoid(CCmdTarget& target, WPARAM, LPARAM)
{
    (static_cast<T&>(target).*Handler)();
    return 0;
}

template <class T, void (T::*Handler)(UINT, LPARAM)>
LRESULT CallSysCommand(CCmdTarget& target, WPARAM wParam, LPARAM lParam)
{
    (static_cast<T&>(target).*Handler)(static_cast<UINT>(wParam), lParam);
    return 0;
}

template <class T, HCURSOR (T::*Handler)()>
LRESULT CallQueryDragIcon(CCmdTarget& target, WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>((static_cast<T&>(target).*Handler)());
}

template <class T, void (T::*Handler)()> constexpr MessageMapEntry OnCommand(UINT id, UINT code = 0)
{
    return MessageMapEntry{WM_COMMAND, code, id, &CallVoid<T, Handler>};
}

template <class T, void (T::*Handler)()> constexpr MessageMapEntry OnClicked(UINT id)
{
    return OnCommand<T, Handler>(id, BN_CLICKED);
}

template <class T, void (T::*Handler)()> constexpr MessageMapEntry OnMessage(UINT message)
{
    return MessageMapEntry{message, 0, 0, &CallVoid<T, Handler>};
}

template <class T, void (T::*Handler)(UINT, LPARAM)> constexpr MessageMapEntry OnSysCommandMessage()
{
    return MessageMapEntry{WM_SYSCOMMAND, 0, 0, &CallSysCommand<T, Handler>};
}

template <class T, HCURSOR (T::*Handler)()> constexpr MessageMapEntry OnQueryDragIconMessage()
{
    return MessageMapEntry{WM_QUERYDRAGICON, 0, 0, &CallQueryDragIcon<T, Handler>};
}
