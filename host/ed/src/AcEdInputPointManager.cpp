#include "ed/AcEdInputPointManager.h"

#include <algorithm>

Acad::ErrorStatus AcEdInputPointManager::registerPointFilter(AcEdInputPointFilter* filter) {
  if (!filter) return Acad::eInvalidInput;
  if (filter_) return Acad::eIllegalReplacement;
  filter_ = filter;
  return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::revertPointFilter() {
  if (!filter_) return Acad::eNotApplicable;
  filter_ = nullptr;
  return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::addInputContextReactor(AcEdInputContextReactor* r) {
  if (!r) return Acad::eInvalidInput;
  if (std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end()) return Acad::eDuplicateKey;
  reactors_.push_back(r);
  return Acad::eOk;
}

Acad::ErrorStatus AcEdInputPointManager::removeInputContextReactor(AcEdInputContextReactor* r) {
  auto it = std::find(reactors_.begin(), reactors_.end(), r);
  if (it == reactors_.end()) return Acad::eKeyNotFound;
  reactors_.erase(it);
  return Acad::eOk;
}
