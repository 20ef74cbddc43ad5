#pragma once

#include "dsp/filters/DesignFilter.h"
#include "dsp/filters/GenericFilter.h"
#include "foundation/Property.h"

#include <memory>
#include <string>
#include <vector>

// The filter node of a filter whose characteristic is picked from a list. Built on a ParallelUnit
// it shares the unit's DesignFilter with up to three other nodes, which are then computed in one
// four-lane pass and switch characteristic together.
class MultiDesignFilter : public GenericFilter, public PropertyOwner {
public:
    // The characteristics, owned, in the order of add; index i is characteristic i.
    class Style {
    public:
        Style() = default;
        virtual ~Style();
        Style(const Style&) = delete;
        Style& operator=(const Style&) = delete;

        // Loads the characteristic from the bundle resource (throws EResource when it does not
        // exist) and appends it.
        void add(const std::string& resourceName, float gain);
        // Appends a characteristic made elsewhere; the list takes it over.
        void add(std::unique_ptr<DesignFilter::Style> style);
        int getCount() const { return int(styles.size()); }
        // Null outside the list.
        DesignFilter::Style* get(int index) const;

    private:
        std::vector<DesignFilter::Style*> styles;
    };

    // The shared DesignFilter of the nodes built on it, made with the list's first characteristic.
    // The unit and the list must outlive the nodes.
    class ParallelUnit : public wave::Component {
    public:
        ParallelUnit(wave::Environment* environment, Style* style);
        virtual ~ParallelUnit();
        ParallelUnit(const ParallelUnit&) = delete;
        ParallelUnit& operator=(const ParallelUnit&) = delete;

        DesignFilter* getDesignFilter() const { return designFilter.get(); }
        Style* getStyle() const { return style; }

    private:
        std::unique_ptr<DesignFilter> designFilter;
        Style* style;
    };

    // Throws std::length_error when the unit already serves four nodes.
    explicit MultiDesignFilter(ParallelUnit* unit);
    // A node with a DesignFilter of its own.
    MultiDesignFilter(wave::Environment* environment, Style* style);
    ~MultiDesignFilter() override;

    // A change of the characteristic index selects that characteristic of the list; an index
    // outside the list is ignored.
    void propertyChange(const AbstractProperty* property) override;

    DesignFilter* getDesignFilter() const { return designFilter; }
    bool isShared() const { return shared; }

    Property<int> characteristic;

private:
    DesignFilter* designFilter;
    bool shared;
    Style* style;
};
