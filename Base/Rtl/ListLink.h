#pragma once
// Linking a node next to another in the argument order the callers write: list, node,
// existing node, LIST_LINK_AFTER or LIST_LINK_BEFORE. A null existing node stands for the
// list's own head, so "after" puts the node first and "before" puts it last.

#include "Base/Rtl/List.h"

template <class T>
void TListLink(TList<T>* list, T* node, T* existingNode, unsigned linkType) {
    list->Link(node, linkType, existingNode);
}
