// One answer of the REST API as a tree, written as XML (the default) or as
// JSON from the same tree, so the two never say different things.
//
// A node has, in order, attributes (JSON members of scalar type), single
// children (JSON objects), lists of children (JSON arrays, also when they
// hold one node or none; XML repeats the element) and lists of plain values
// (JSON arrays of scalars; XML elements holding the value as text), and
// may hold a text (XML character data, JSON member "value").
#ifndef TUNORA_WEB_REST_NODE_H
#define TUNORA_WEB_REST_NODE_H

#include <json/value.h>

#include <list>
#include <optional>
#include <string>

namespace tunora_web {

class RestNode {
 public:
  // Sets an attribute (a string, number or bool), replacing one of the same name.
  RestNode& Set(const std::string& name, const Json::Value& value);
  // The single child of that name, made on first use.
  RestNode& Child(const std::string& name);
  // A new node at the end of the list of that name.
  RestNode& Add(const std::string& list);
  // Declares the list, so an empty one is written as [] in JSON.
  void List(const std::string& list);
  // A plain value at the end of the value list of that name.
  void AddValue(const std::string& list, const Json::Value& value);
  void SetText(const std::string& text) { text_ = text; }

  // The attribute, or null.
  Json::Value Attribute(const std::string& name) const;
  bool Has(const std::string& name) const;

  // The element named name, with this node's content, and everything below.
  std::string ToXml(const std::string& name, const std::string& xmlns = "") const;
  Json::Value ToJson() const;

 private:
  enum class Kind { kAttribute, kChild, kList, kValues };
  struct Member {
    std::string name;
    Kind kind;
    Json::Value value;          // an attribute, or the values of a value list
    std::list<RestNode> nodes;  // a child (one node) or a list
  };
  Member& Find(const std::string& name, Kind kind);
  void WriteXml(std::string& out, const std::string& name, const std::string& xmlns) const;

  std::list<Member> members_;
  std::optional<std::string> text_;
};

// An attribute's text in XML: true/false, numbers in decimal, text as it is.
std::string ScalarText(const Json::Value& value);

// Text made fit for an XML attribute or character data: valid UTF-8, the
// five special characters escaped, characters XML 1.0 cannot hold replaced
// by U+FFFD.
std::string XmlEscaped(const std::string& text);

}  // namespace tunora_web

#endif
