#pragma once

#include <tuple>
#include <type_traits>

// The parts of the library one consumer uses, and nothing else: it is made from the whole library (or
// a test's stand-in) where the program is put together, and hands each part out as a reference, so a
// consumer's members name exactly the interfaces it depends on.
template<typename... Facets> class LibraryFacets
{
public:
    template<typename Library>
    requires(std::is_base_of_v<Facets, Library> &&...) LibraryFacets(Library &library)
        : m_facets(static_cast<Facets *>(&library)...)
    { }

    // The parts one by one, where they come apart.
    LibraryFacets(Facets &...facets) : m_facets(&facets...) { }

    // The parts another consumer uses, taken from a wider set, so that one consumer can make another.
    template<typename... Others>
    LibraryFacets(const LibraryFacets<Others...> &wider) : m_facets(&wider.template get<Facets>()...)
    { }

    template<typename Facet>
    requires(std::is_same_v<Facet, Facets> || ...) operator Facet &() const { return *std::get<Facet *>(m_facets); }

    template<typename Facet> Facet &get() const { return *std::get<Facet *>(m_facets); }

private:
    std::tuple<Facets *...> m_facets;
};
