// "Enter Bios Setting": any value is accepted and nothing is done with it.
#include "items/board/boot.h"

void EnterBiosSettingItem::Get(ItemRequest& request) { UnsupportedGetSet(request); }
void EnterBiosSettingItem::Set(ItemRequest& request) { AcceptGetSet(request); }
