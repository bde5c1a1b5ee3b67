#include <algorithm>

#include "ed/AcEditorReactor.h"

AcEditor* acedEditorPtr() {
  static AcEditor editor;
  return &editor;
}

void AcEditor::addReactor(AcEditorReactor* r) {
  if (!r || contains(r)) return;
  reactors_.push_back(r);
  // The database's clone, wblock, insert and save notices reach it too.
  acrxEvent()->addReactor(r);
}

void AcEditor::removeReactor(AcEditorReactor* r) {
  auto it = std::find(reactors_.begin(), reactors_.end(), r);
  if (it == reactors_.end()) return;
  reactors_.erase(it);
  acrxEvent()->removeReactor(r);
}

bool AcEditor::contains(AcEditorReactor* r) const {
  return std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end();
}
