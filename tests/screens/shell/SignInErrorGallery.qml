import Vantrel
import VantrelScreens
import QtQuick

// The sign-in screen after the back end refused the sign-in: its message in the banner, the password kept.
Item {
    width: 390
    height: 844
    ScreenBackend {
        routes: ({
            "GET /security/public-key": JSON.stringify({ key_id: "screens", alg: "RSA-OAEP-256", spki_b64: "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAt6ctwDQ6nWKzZJN7gzAVpJ0kbx8Y51rCYCkCz8VXdO9wTmMQ7uEKz7UuSzW/qmRHG94krPvy60AdPlTEWs6Nj0CMdluE717ax9Mjki9DrxzXHARZNI/HgoxI0ER4e1OUClwC6wM3LYmB+u6nE9Q2HFht+eyZXWvB1OvH9YOmtB6nCohbD96SRKw1dWh6+xekdwYHoIeZ2M5KDMK+GAGsVUrMo254C7BXDfMISaw6oTEJZCONWLv6sDhSMBRFrOnsnyOHZcxqpK7uso9ZfNHfhd0WZiB+tXBff+pntC6HPsNRLdb4P5zTU7Mq9YDFmcs+S7ljXQfbHLK+lwhBpbImGwIDAQAB" }),
            "POST /admin/login": { status: 200, contentType: "html",
                body: "<html><body><div class=\"alert alert-danger\">用户名或密码错误，连续失败 5 次后该账号将被锁定 15 分钟</div></body></html>" }
        })
    }
    LoginView {
        id: login
        anchors.fill: parent
    }
    // After the screen's own preparation, which fills the account name.
    Timer {
        interval: 300
        running: true
        onTriggered: {
            login.model.username = "vendor"
            login.model.password = "wrong-password"
            login.model.submit()
        }
    }
}
