// The DOM document shared by an XML store and every node opened from it.
// Elements are owned by the document, so it keeps track of the node objects
// that refer to them and lets them go before an element is removed.
#pragma once

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/store/xml_node.h"

struct ClXmlDocument {
  pugi::xml_document document;
  std::vector<CTAFXmlNode*> nodes;
  // Changes with every element or attribute added or removed; enumeration
  // cursors of the nodes are valid only while it stays the same.
  uint64_t generation = 0;

  void Register(CTAFXmlNode* node) { nodes.push_back(node); }
  void Unregister(CTAFXmlNode* node) {
    auto it = std::find(nodes.begin(), nodes.end(), node);
    if (it != nodes.end()) nodes.erase(it);
  }
  // Every node on the element or below it forgets its element.
  void ForgetSubtree(pugi::xml_node removed) {
    ++generation;
    for (CTAFXmlNode* node : std::vector<CTAFXmlNode*>(nodes)) {
      for (pugi::xml_node n(node->Element()); n; n = n.parent()) {
        if (n == removed) {
          node->Forget();
          break;
        }
      }
    }
  }
};
