/*
 * Gives the Trojan, Shadowsocks and SOCKS settings a form each, built whole by its constructor
 * over fields that the caller keeps alive.
 */
#pragma once

#include "app/nodes/editor/shadowsocks_fields.h"
#include "app/nodes/editor/socks_fields.h"
#include "app/nodes/editor/trojan_fields.h"
#include "app/nodes/editor/views/form_part.h"

namespace kaliro::nodes::editor {

// The three protocol forms that are little more than a password.
class TrojanForm final : public FormPart {
    Q_OBJECT
public:
    explicit TrojanForm(TrojanFields& fields, QWidget* parent = nullptr);
};

// Besides the password it offers a drop-down for the cipher.
class ShadowsocksForm final : public FormPart {
    Q_OBJECT
public:
    explicit ShadowsocksForm(ShadowsocksFields& fields, QWidget* parent = nullptr);
};

class SocksForm final : public FormPart {
    Q_OBJECT
public:
    explicit SocksForm(SocksFields& fields, QWidget* parent = nullptr);
};

}  // namespace kaliro::nodes::editor
