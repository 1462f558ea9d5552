/*
 * Resolves a message to a handler by searching the object's own message map and then each base map
 * along the base links, running the first entry that matches.
 */
#include "app/framework/cmd_target.h"

const MessageMap* CCmdTarget::GetMessageMap() const
{
    static const MessageMap none{nullptr, nullptr, 0};
    return &none;
}

namespace {

bool Matches(const MessageMapEntry& entry, UINT message, WPARAM wParam)
{
    if (entry.message != message)
        return false;
    if (message != WM_COMMAND)
        return true;
    // A WM_COMMAND entry must also match the id in the low word and the code in the high word.
    return entry.id == LOWORD(wParam) && entry.code == HIWORD(wParam);
}

} // namespace

bool CCmdTarget::HandleMapped(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (std::size_t i = 0; i < map->count; ++i) {
            if (Matches(map->entries[i], message, wParam)) {
                result = map->entries[i].handler(*this, wParam, lParam);
                return true;
            }
        }
    }
    return false;
}
