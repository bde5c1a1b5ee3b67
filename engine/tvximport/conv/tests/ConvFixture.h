// A fresh stand-in machine with the default installation, one new drawing and
// cvacaddb24 loaded through the host, for the conversion of Tarvix models.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GeomArxView.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbEntity.h"
#include "ed/AcApDocManager.h"
#include "ed/EdSession.h"
#include "ed/InputSource.h"
#include "testsupport/TempRoot.h"
#include "tvx/ISElements.h"
#include "tvx/ISGeomModel.h"

class ConvTest : public cvtest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    AcDbDatabase* Db() const { return acDocManager->curDocument()->database(); }
    // Ids of the entities in model space, in order.
    std::vector<AcDbObjectId> ModelSpace() const;
    // The entity of that id opened for read (closed by the holder).
    struct Opened {
        AcDbEntity* entity = nullptr;
        ~Opened();
    };
    std::unique_ptr<Opened> Open(AcDbObjectId id) const;
    // The report file's bytes ("tvxconv.txt" in the current folder by default).
    static std::string ReportBytes(const wchar_t* name = L"tvxconv.txt");

    // Elements of the model with a pen; the model owns them.
    template <typename T> T& Add(std::uint8_t pen = 1, double scale = 1.0) {
        auto element = std::make_unique<T>();
        element->pen = pen;
        element->scale = scale;
        element->layer = 1;
        T& ref = *element;
        m_model.elements.AddMember(std::move(element));
        ++m_model.recordCount;
        return ref;
    }
    // Runs one Convert pass of a fresh view over the model.
    GeomArxView::Statistics Convert(double filter = -1.0);

    ISGeomModel m_model;
    ed::QueueInput m_input;
};
