#pragma once

#include "FMDTypes.h"
#include "ObjectThread.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

// The diameter ROI item as the measurement sees it: plain values in, two commands out.
class FMDRoiItem
{
public:
    virtual ~FMDRoiItem() = default;
    // No value once the item is gone.
    virtual std::optional<RoiGeometry> geometry() const = 0;
    // Moves the item's centre to the given ordinate, keeping its abscissa.
    virtual void moveCentreY(double y) = 0;
    virtual void reset() = 0;
};

// Plain values of any ROI item with roiPosition() (centre), topLeft(), roiWidth() and roiHeight().
template<class Item>
RoiGeometry roiGeometry(const Item& item)
{
    RoiGeometry g;
    g.centre = item.roiPosition();
    g.topLeft = item.topLeft();
    g.width = item.roiWidth();
    g.height = item.roiHeight();
    return g;
}

// A guarded reference to a QObject ROI item (the QML region items). Commands run on the item's
// own thread: queued when they come from a frame thread.
template<class Item>
class FMDRoiItemRef : public FMDRoiItem
{
public:
    explicit FMDRoiItemRef(Item* item)
        : m_item(item)
    {
    }

    std::optional<RoiGeometry> geometry() const override
    {
        if (!m_item)
            return std::nullopt;
        return roiGeometry(*m_item);
    }

    void moveCentreY(double y) override
    {
        QPointer<Item> item = m_item;
        runOnItemThread([item, y]() {
            if (!item)
                return;
            QPointF centre = item->roiPosition();
            centre.setY(y);
            item->setRoiPosition(centre);
        });
    }

    void reset() override
    {
        QPointer<Item> item = m_item;
        runOnItemThread([item]() {
            if (item)
                item->reset();
        });
    }

private:
    template<class F>
    void runOnItemThread(F f)
    {
        lmv::runOnObjectThread(m_item.data(), std::move(f));
    }

    QPointer<Item> m_item;
};

template<class Item>
std::shared_ptr<FMDRoiItem> makeRoiItemRef(Item* item)
{
    if (!item)
        return nullptr;
    return std::make_shared<FMDRoiItemRef<Item>>(item);
}
