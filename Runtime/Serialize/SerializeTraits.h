#pragma once
#include "Runtime/Serialize/SerializeTraitsBase.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Serialize traits of the standard containers. Included by the files that
// implement field lists (through TransferFunctions.h), not by widely included headers.
namespace Velto {

// "string": an "Array" of "char" (meta flag 1), then an alignment point.
template<>
struct SerializeTraits<std::string> {
    static const char* GetTypeString(const std::string*) { return "string"; }
    static constexpr bool kMayHoldReferences = false;
    template<class TransferFunction>
    static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kMetaFlagMarked);
        transfer.Align();
    }
};

// "vector": an "Array" of the element type. A vector of bytes is a byte block
// and is followed by an alignment point.
template<class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> {
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no serialized form; use std::vector<uint8_t>");
    static const char* GetTypeString(const std::vector<T, Allocator>*) { return "vector"; }
    static constexpr bool kMayHoldReferences = SerializeTraits<T>::kMayHoldReferences;
    template<class TransferFunction>
    static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
        if constexpr (std::is_same_v<T, uint8_t>)
            transfer.Align();
    }
};

// "pair": "first", then "second".
template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>> {
    static const char* GetTypeString(const std::pair<First, Second>*) { return "pair"; }
    static constexpr bool kMayHoldReferences =
        SerializeTraits<First>::kMayHoldReferences || SerializeTraits<Second>::kMayHoldReferences;
    template<class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// "map": an "Array" of "pair". A multimap is a "map" too; reading it keeps
// every pair, in the order read.
template<class MapType>
struct SerializeTraitsForMap {
    static const char* GetTypeString(const MapType*) { return "map"; }
    static constexpr bool kMayHoldReferences = SerializeTraits<typename MapType::key_type>::kMayHoldReferences ||
                                               SerializeTraits<typename MapType::mapped_type>::kMayHoldReferences;
    template<class TransferFunction>
    static void Transfer(MapType& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data, kNoTransferFlags);
    }
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : SerializeTraitsForMap<std::map<Key, Value, Compare, Allocator>> {
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : SerializeTraitsForMap<std::multimap<Key, Value, Compare, Allocator>> {
};

} // namespace Velto
