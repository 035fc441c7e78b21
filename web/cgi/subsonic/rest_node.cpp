#include "web/cgi/subsonic/rest_node.h"

#include <json/writer.h>

#include "web/cgi/frame/utf8_text.h"

namespace tunora_web {

RestNode::Member& RestNode::Find(const std::string& name, Kind kind) {
  for (Member& member : members_)
    if (member.name == name && member.kind == kind) return member;
  members_.push_back(
      Member{name, kind, kind == Kind::kValues ? Json::Value(Json::arrayValue) : Json::Value(), {}});
  return members_.back();
}

RestNode& RestNode::Set(const std::string& name, const Json::Value& value) {
  Find(name, Kind::kAttribute).value = value;
  return *this;
}

RestNode& RestNode::Child(const std::string& name) {
  Member& member = Find(name, Kind::kChild);
  if (member.nodes.empty()) member.nodes.emplace_back();
  return member.nodes.front();
}

RestNode& RestNode::Add(const std::string& list) {
  Member& member = Find(list, Kind::kList);
  member.nodes.emplace_back();
  return member.nodes.back();
}

void RestNode::List(const std::string& list) { Find(list, Kind::kList); }

void RestNode::AddValue(const std::string& list, const Json::Value& value) {
  Find(list, Kind::kValues).value.append(value);
}

Json::Value RestNode::Attribute(const std::string& name) const {
  for (const Member& member : members_)
    if (member.name == name && member.kind == Kind::kAttribute) return member.value;
  return Json::Value();
}

bool RestNode::Has(const std::string& name) const {
  for (const Member& member : members_)
    if (member.name == name) return true;
  return false;
}

std::string ScalarText(const Json::Value& value) {
  if (value.isBool()) return value.asBool() ? "true" : "false";
  if (value.isString()) return value.asString();
  if (value.isIntegral())
    return value.isUInt64() ? std::to_string(value.asUInt64()) : std::to_string(value.asInt64());
  if (value.isDouble()) {
    Json::StreamWriterBuilder builder;
    return Json::writeString(builder, value);
  }
  return "";
}

std::string XmlEscaped(const std::string& text) {
  std::string valid = IsValidUtf8(text) ? text : ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (size_t i = 0; i < valid.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(valid[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        // C0 controls have no place in XML 1.0, nor U+FFFE and U+FFFF (EF BF BE/BF).
        if (c < 0x20) {
          out += "\xEF\xBF\xBD";
        } else if (c == 0xEF && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(valid[i + 2]) & 0xFE) == 0xBE) {
          out += "\xEF\xBF\xBD";
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

void RestNode::WriteXml(std::string& out, const std::string& name, const std::string& xmlns) const {
  out += "<" + name;
  if (!xmlns.empty()) out += " xmlns=\"" + XmlEscaped(xmlns) + "\"";
  bool content = text_.has_value();
  for (const Member& member : members_) {
    if (member.kind == Kind::kAttribute)
      out += " " + member.name + "=\"" + XmlEscaped(ScalarText(member.value)) + "\"";
    else if (!member.nodes.empty() || (member.kind == Kind::kValues && !member.value.empty()))
      content = true;
  }
  if (!content) {
    out += "/>";
    return;
  }
  out += ">";
  for (const Member& member : members_) {
    if (member.kind == Kind::kChild || member.kind == Kind::kList)
      for (const RestNode& node : member.nodes) node.WriteXml(out, member.name, "");
    if (member.kind == Kind::kValues)
      for (const Json::Value& value : member.value)
        out += "<" + member.name + ">" + XmlEscaped(ScalarText(value)) + "</" + member.name + ">";
  }
  if (text_) out += XmlEscaped(*text_);
  out += "</" + name + ">";
}

std::string RestNode::ToXml(const std::string& name, const std::string& xmlns) const {
  std::string out;
  WriteXml(out, name, xmlns);
  return out;
}

Json::Value RestNode::ToJson() const {
  Json::Value json(Json::objectValue);
  for (const Member& member : members_) {
    switch (member.kind) {
      case Kind::kAttribute:
      case Kind::kValues:
        json[member.name] = member.value;
        break;
      case Kind::kChild:
        json[member.name] = member.nodes.front().ToJson();
        break;
      case Kind::kList: {
        Json::Value& list = json[member.name] = Json::Value(Json::arrayValue);
        for (const RestNode& node : member.nodes) list.append(node.ToJson());
        break;
      }
    }
  }
  if (text_) json["value"] = *text_;
  return json;
}

}  // namespace tunora_web
