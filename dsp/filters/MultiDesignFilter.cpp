/*
 * Lets a node switch the characteristic of its DesignFilter by an index into a Style list. The
 * DesignFilter is either borrowed from a ParallelUnit, with the node as one of its lanes, or made
 * and deleted by the node itself; shared records which. Later changes go through propertyChange to
 * setStyle.
 */
#include "dsp/filters/MultiDesignFilter.h"

#include <stdexcept>

MultiDesignFilter::Style::~Style() {
    for (DesignFilter::Style* style : styles)
        delete style;
}

void MultiDesignFilter::Style::add(const std::string& resourceName, float gain) {
    add(std::make_unique<DesignFilter::Style>(resourceName, gain));
}

void MultiDesignFilter::Style::add(std::unique_ptr<DesignFilter::Style> style) {
    // Reserving may throw while the unique_ptr still owns the style; after it, push_back need not
    // allocate, so the released pointer cannot be lost.
    styles.reserve(styles.size() + 1);
    styles.push_back(style.release());
}

DesignFilter::Style* MultiDesignFilter::Style::get(int index) const {
    return index >= 0 && index < int(styles.size()) ? styles[size_t(index)] : nullptr;
}

MultiDesignFilter::ParallelUnit::ParallelUnit(wave::Environment* environment, Style* style)
    : wave::Component(environment),
      designFilter(std::make_unique<DesignFilter>(environment, style ? style->get(0) : nullptr)),
      style(style) {}

MultiDesignFilter::ParallelUnit::~ParallelUnit() = default;

MultiDesignFilter::MultiDesignFilter(ParallelUnit* unit)
    : GenericFilter(unit->getEnvironment()), characteristic(this, 0),
      designFilter(unit->getDesignFilter()), shared(true), style(unit->getStyle()) {
    if (!setParallelFilter(designFilter))
        throw std::length_error("A parallel filter unit serves at most four filters");
}

MultiDesignFilter::MultiDesignFilter(wave::Environment* environment, Style* style)
    : GenericFilter(environment), characteristic(this, 0),
      designFilter(new DesignFilter(environment, style ? style->get(0) : nullptr)), shared(false),
      style(style) {
    setFilter(designFilter);
}

MultiDesignFilter::~MultiDesignFilter() {
    if (!shared) {
        // Unplugged before the delete, so that the base class is not left with a dangling
        // filterUnit. A shared node needs neither step: ~GenericFilter takes it off the unit.
        setFilter(nullptr);
        delete designFilter;
    }
}

void MultiDesignFilter::propertyChange(const AbstractProperty* property) {
    if (property != &characteristic || !style)
        return;
    if (DesignFilter::Style* selected = style->get(characteristic))
        designFilter->setStyle(selected);
}
