// The value store's XML form: a document read from text and walked, with
// names as written and with typed names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/store/xml_store.h"
#include "store_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const DWORD flags : {DWORD{CTAFXmlNode::kReadOnly}, DWORD{CTAFXmlNode::kTypedNames}}) {
    auto* store = new CTAFXmlStore(1);
    if (store->OpenText(text.c_str(), flags, nullptr)) {
      char root[64];
      store->GetRootName(root, sizeof root);
      fuzz::WalkNode(store, 0);
      if (!(flags & CTAFXmlNode::kReadOnly)) {
        store->SetDword("Added", 1);
        if (CTAFStoreNode* child = store->OpenOrCreateChild("Child")) child->Release();
      }
    }
    store->Close();
    store->Release();
  }
  return 0;
}
