// Feeds arbitrary bytes to the Tarvix reader, then runs over the model what
// the conversion runs: geometry, hatch lines and the dimension evaluation.
#include "tvx/ISElements.h"
#include "tvx/ISGeomModel.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// Walks the element tree depth first; the caller starts at 0 with the model's root group. Elements
// down to depth 50 are run, and the cut-off bounds the recursion on deeply nested groups.
void Exercise(ISGeom& element, int depth) {
    if (depth > 50) return;
    ISPoint p1, p2;
    int tally = 0;
    double scale = 0;
    element.GetReferenceSegment(p1, p2, tally, scale);
    element.GetLayer();
    element.IsValid();
    double distance = 0;
    element.FindNearest({1, 1}, distance);
    if (auto* hatch = dynamic_cast<ISHatchGeom*>(&element)) {
        // The generated lines go into a local group and not into the tree that is being walked.
        ISGroupGeom lines;
        hatch->GenerateHatchLines(lines);
    }
    if (auto* dim = dynamic_cast<ISDimensionGeom*>(&element)) {
        ISGroupGeom parts;
        dim->Evaluate(parts);
    }
    if (auto* group = dynamic_cast<ISGroupGeom*>(&element)) {
        ISDListIterator it(group->members);
        while (ISDNode* node = it.Next())
            Exercise(*static_cast<ISGeom*>(node), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ISGeomModel model;
    // A load that reports an error is still used when it left elements behind; only a failed and
    // empty model is dropped.
    if (model.Load(std::span<const std::uint8_t>(data, size)) != 0 && model.elements.MemberCount() == 0)
        return 0;
    Exercise(model.elements, 0);
    // The matrix and the scaling act on the clone, which has to hold up on its own next to the
    // loaded model.
    std::unique_ptr<ISGeom> copy = model.elements.Clone();
    ISMatrix m;
    m.Rotate(0.5).Translate(3, 4);
    copy->Transform(m);
    copy->Scale(2.0);
    return 0;
}
