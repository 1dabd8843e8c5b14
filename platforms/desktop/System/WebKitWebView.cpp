#include "WebKitWebView.h"

#include "Utilities/Logger.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

// WebKit's own type shares our class's name: the cast lives outside our namespace.
static ::WebKitWebView* asWebView_internal(GtkWidget* widget) { return WEBKIT_WEB_VIEW(widget); }

namespace Tovik {

using Quendal::Logger;

namespace {

const char* const kWebKitWebViewTag = "WebKitWebView";
int gHostX = 0;
int gHostY = 0;
float gScale = 1.0f;

WebKitWebView* owner_internal(gpointer data) { return static_cast<WebKitWebView*>(data); }

gboolean onDecidePolicy(::WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;  // responses follow WebKit's own rules
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    const int navigation = owner_internal(data)->reportedType_internal(
        int(webkit_navigation_action_get_navigation_type(action)), webkit_navigation_action_is_redirect(action),
        webkit_navigation_action_get_mouse_button(action) != 0);
    if (owner_internal(data)->decidePolicy_internal(uri != nullptr ? uri : "", navigation))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

void onLoadChanged(::WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    owner_internal(data)->loadChanged_internal(int(event));
}

gboolean onLoadFailed(::WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    owner_internal(data)->loadFailed_internal(error != nullptr ? error->message : "unknown error");
    return FALSE;
}

void onPressed(GtkButton*, gpointer data) { owner_internal(data)->pressed_internal(); }

gboolean onPagePressed(GtkWidget*, GdkEvent* event, gpointer data) {
    const bool activates = event->type == GDK_BUTTON_PRESS ||
                           (event->type == GDK_KEY_PRESS &&
                            (event->key.keyval == GDK_KEY_Return || event->key.keyval == GDK_KEY_KP_Enter ||
                             event->key.keyval == GDK_KEY_space));
    if (activates) owner_internal(data)->pagePressed_internal();
    return FALSE;  // the page gets the event as well
}

void onFilterSaved(GObject* store, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
    std::unique_ptr<std::weak_ptr<bool>> alive(static_cast<std::weak_ptr<bool>*>(data));
    if (error != nullptr) {
        Logger::printf(kWebKitWebViewTag, Logger::SEV_ERROR, "the page's host fence cannot be built: %s\n",
                       error->message);
        g_error_free(error);
    }
    if (!alive->expired() && *alive->lock()) {
        WebKitWebView* view = static_cast<WebKitWebView*>(g_object_get_data(store, "tovik-view"));
        if (view != nullptr) view->filterReady_internal(filter);
    }
    if (filter != nullptr) webkit_user_content_filter_unref(filter);
    g_object_unref(store);
}

// WebKit connects to a link's host as the link is followed, from the page's
// own process, while the navigation is still being decided, and looks up
// the hosts a page names in its hints; neither waits for the navigation
// policy or passes the fence. So a link the page's script clicks, which the
// policy then refuses, would already have told its host the player's
// address. The store's page does without both: a navigation connects only
// once the policy has let it.
void turnOffSpeculativeConnections(WebKitSettings* settings) {
    static const char* const kFeatures[] = {"LinkPreconnect", "LinkPreconnectEarlyHints", "LinkDNSPrefetch",
                                            "LinkPrefetch"};
    WebKitFeatureList* features = webkit_settings_get_all_features();
    int found = 0;
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const char* name = webkit_feature_get_identifier(feature);
        for (const char* wanted : kFeatures) {
            if (name == nullptr || std::strcmp(name, wanted) != 0) continue;
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
            ++found;
        }
    }
    webkit_feature_list_unref(features);
    if (found != int(std::size(kFeatures)))
        Logger::printf(kWebKitWebViewTag, Logger::SEV_ERROR,
                       "this WebKit knows %d of the %zu speculative connections the store's page turns off\n", found,
                       std::size(kFeatures));
}

// A host as a literal in the fence's patterns.
std::string escapedPattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr(".*+?^$()[]{}|\\", c) != nullptr) out += '\\';
        out += c;
    }
    return out;
}

// The drawn close button: a black disc ringed in white with a white cross,
// for a button that has no picture of its own.
gboolean onDrawButton(GtkWidget* widget, cairo_t* cr, gpointer) {
    const double w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    const double midX = w / 2.0, midY = h / 2.0;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_save(cr);
    cairo_translate(cr, midX, midY);
    cairo_scale(cr, midX, midY);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, midX, midY);
    cairo_scale(cr, midX - 2, midY - 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, midX / 2 + 2, midY / 2 + 2);
    cairo_line_to(cr, midX / 2 + midX - 2, midY / 2 + midY - 2);
    cairo_move_to(cr, midX / 2 + midX - 2, midY / 2 + 2);
    cairo_line_to(cr, midX / 2 + 2, midY / 2 + midY - 2);
    cairo_stroke(cr);
    return TRUE;
}

}  // namespace

bool WebKitWebView::initialiseToolkit() {
    static int state = 0;  // 0 not tried, 1 ready, -1 no display
    if (state == 0) state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    if (state < 0)
        Logger::printf(kWebKitWebViewTag, Logger::SEV_ERROR, "GTK cannot start: no display for the web view\n");
    return state > 0;
}

void WebKitWebView::pumpEvents() {
    for (int i = 0; i < 64 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

void WebKitWebView::setHostWindow(int x, int y, float scale) {
    gHostX = x;
    gHostY = y;
    gScale = scale > 0.0f ? scale : 1.0f;
}

WebKitWebView::WebKitWebView() {
    if (!initialiseToolkit()) return;
    mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(mWindow), FALSE);
    gtk_window_set_title(GTK_WINDOW(mWindow), "Tovik");
    mOverlay = gtk_overlay_new();
    mView = webkit_web_view_new();
    turnOffSpeculativeConnections(webkit_web_view_get_settings(asWebView_internal(mView)));
    gtk_container_add(GTK_CONTAINER(mOverlay), mView);
    gtk_container_add(GTK_CONTAINER(mWindow), mOverlay);
    g_signal_connect(mView, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(mView, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(mView, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(mView, "button-press-event", G_CALLBACK(onPagePressed), this);
    g_signal_connect(mView, "key-press-event", G_CALLBACK(onPagePressed), this);
}

WebKitWebView::~WebKitWebView() {
    *mAlive = false;
    if (mWindow == nullptr) return;
    g_signal_handlers_disconnect_by_data(mView, this);
    if (mButton != nullptr) g_signal_handlers_disconnect_by_data(mButton, this);
    gtk_widget_destroy(mWindow);
    pumpEvents();
}

void WebKitWebView::setFrame(const WebRect& frame) {
    WebView::setFrame(frame);
    if (mWindow == nullptr) return;
    gtk_window_set_default_size(GTK_WINDOW(mWindow), int(std::lround(frame.width * gScale)),
                                int(std::lround(frame.height * gScale)));
    gtk_window_resize(GTK_WINDOW(mWindow), int(std::lround(frame.width * gScale)),
                      int(std::lround(frame.height * gScale)));
    gtk_window_move(GTK_WINDOW(mWindow), gHostX + int(std::lround(frame.x * gScale)),
                    gHostY + int(std::lround(frame.y * gScale)));
}

void WebKitWebView::setBackgroundColor(float red, float green, float blue) {
    WebView::setBackgroundColor(red, green, blue);
    if (mView == nullptr) return;
    const GdkRGBA colour{red, green, blue, 1.0};
    webkit_web_view_set_background_color(asWebView_internal(mView), &colour);
}

void WebKitWebView::setAllowedHosts(const std::vector<std::string>& hosts) {
    WebView::setAllowedHosts(hosts);
    if (mView == nullptr || hosts.empty()) return;
    // A content rule list: everything is blocked, then the store's hosts,
    // the page's own bytes (about:) and inline pictures (data:) let through.
    // It holds for every load of the view, each page's parts included. A
    // host is let through only as the whole authority, alone or with a
    // port: "http://<host>:x@<other>/" names <other>, and WebKit keeps the
    // user part in the address it matches. Matching ignores case, and WebKit
    // writes the scheme and the host in lower case.
    nlohmann::json rules = nlohmann::json::array();
    rules.push_back({{"trigger", {{"url-filter", ".*"}}}, {"action", {{"type", "block"}}}});
    std::vector<std::string> patterns = {"^about:", "^data:"};
    for (const std::string& host : hosts) {
        patterns.push_back("^https?://" + escapedPattern(host) + "/");
        patterns.push_back("^https?://" + escapedPattern(host) + ":[0-9]+/");
    }
    for (const std::string& pattern : patterns)
        rules.push_back({{"trigger", {{"url-filter", pattern}}}, {"action", {{"type", "ignore-previous-rules"}}}});
    const std::string text = rules.dump();
    GBytes* source = g_bytes_new(text.data(), text.size());
    gchar* folder = g_build_filename(g_get_user_cache_dir(), "tovik", "web-fences", nullptr);
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder);
    g_free(folder);
    g_object_set_data(G_OBJECT(store), "tovik-view", this);
    mFilterPending = true;
    webkit_user_content_filter_store_save(store, "store-hosts", source, nullptr, onFilterSaved,
                                          new std::weak_ptr<bool>(mAlive));
    g_bytes_unref(source);
}

void WebKitWebView::filterReady_internal(WebKitUserContentFilter* filter) {
    mFilterPending = false;
    if (filter != nullptr) {
        webkit_user_content_manager_add_filter(
            webkit_web_view_get_user_content_manager(asWebView_internal(mView)), filter);
    } else {
        // No fence, no page: the store's page must not load unfenced.
        mFenceFailed = true;
    }
    if (mHeldLoad) {
        const HeldLoad held = *mHeldLoad;
        mHeldLoad.reset();
        loadData(held.data, held.mimeType, held.encodingName, held.baseURL);
    }
}

void WebKitWebView::pagePressed_internal() {
    playerPressed();
    mPressPending = true;
}

int WebKitWebView::reportedType_internal(int navigationType, bool redirect, bool startedByPress) {
    // A redirect goes on with the load it redirects. WebKit calls a link
    // clicked whenever a link is followed, even by a script (and a script
    // the view runs counts as a gesture), so a click is reported only for
    // the first link followed after the player's own press, and only when
    // that press started it: WebKit gives the button to a navigation a
    // trusted press or key started (a key counts as the first button) and
    // none to one a script started, however soon after a press: a press
    // that opened nothing is never spent later on a script's link.
    if (redirect) return mLastReported;
    int reported = navigationType;
    if (navigationType == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        const bool click = mPressPending && startedByPress;
        reported = click ? navigationType : int(WEBKIT_NAVIGATION_TYPE_OTHER);
        if (click) mPressPending = false;
    }
    mLastReported = reported;
    return reported;
}

void WebKitWebView::loadData(const std::string& data, const std::string& mimeType, const std::string& encodingName,
                             const std::string& baseURL) {
    if (mView == nullptr) return;
    if (mFilterPending) {
        // The fence is still being built: the page waits for it.
        mHeldLoad = HeldLoad{data, mimeType, encodingName, baseURL};
        return;
    }
    if (mFenceFailed) {
        Logger::printf(kWebKitWebViewTag, Logger::SEV_ERROR, "no page is shown without its host fence\n");
        loadFailed_internal("the host fence could not be built");
        return;
    }
    mLoadFailed = false;
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    webkit_web_view_load_bytes(asWebView_internal(mView), bytes, mimeType.c_str(), encodingName.c_str(),
                               baseURL.empty() ? nullptr : baseURL.c_str());
    g_bytes_unref(bytes);
}

void WebKitWebView::stopLoading() {
    if (mView != nullptr) webkit_web_view_stop_loading(asWebView_internal(mView));
}

void WebKitWebView::evaluateScript(const std::string& script) {
    if (mView == nullptr) return;
    webkit_web_view_evaluate_javascript(asWebView_internal(mView), script.c_str(), gssize(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

std::string WebKitWebView::userAgent() {
    if (mView == nullptr) return std::string();
    const char* agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(asWebView_internal(mView)));
    return agent != nullptr ? agent : "";
}

void WebKitWebView::setCloseButton(const WebRect& frame, const std::string& imagePath, std::function<void()> onPress) {
    WebView::setCloseButton(frame, imagePath, std::move(onPress));
    if (mOverlay == nullptr) return;
    if (mButton != nullptr) gtk_widget_destroy(mButton);
    mButton = gtk_button_new();
    gtk_button_set_relief(GTK_BUTTON(mButton), GTK_RELIEF_NONE);
    GtkWidget* face = nullptr;
    if (!imagePath.empty()) {
        GdkPixbuf* picture = gdk_pixbuf_new_from_file_at_scale(imagePath.c_str(), int(frame.width * gScale),
                                                               int(frame.height * gScale), TRUE, nullptr);
        if (picture != nullptr) {
            face = gtk_image_new_from_pixbuf(picture);
            g_object_unref(picture);
        }
    }
    if (face == nullptr) {
        face = gtk_drawing_area_new();
        g_signal_connect(face, "draw", G_CALLBACK(onDrawButton), nullptr);
    }
    gtk_container_add(GTK_CONTAINER(mButton), face);
    g_signal_connect(mButton, "clicked", G_CALLBACK(onPressed), this);
    gtk_overlay_add_overlay(GTK_OVERLAY(mOverlay), mButton);
    placeButton_internal();
    if (mShown) gtk_widget_show_all(mButton);
}

void WebKitWebView::setCloseButtonFrame(const WebRect& frame) {
    WebView::setCloseButtonFrame(frame);
    placeButton_internal();
}

void WebKitWebView::placeButton_internal() {
    if (mButton == nullptr) return;
    // A frame reaching above or left of the page is clipped there, as a
    // button partly off screen is.
    const int left = int(std::lround(std::max(0.0f, mCloseFrame.x) * gScale));
    const int top = int(std::lround(std::max(0.0f, mCloseFrame.y) * gScale));
    const int width = int(std::lround((mCloseFrame.x + mCloseFrame.width - std::max(0.0f, mCloseFrame.x)) * gScale));
    const int height = int(std::lround((mCloseFrame.y + mCloseFrame.height - std::max(0.0f, mCloseFrame.y)) * gScale));
    gtk_widget_set_halign(mButton, GTK_ALIGN_START);
    gtk_widget_set_valign(mButton, GTK_ALIGN_START);
    gtk_widget_set_margin_start(mButton, left);
    gtk_widget_set_margin_top(mButton, top);
    gtk_widget_set_size_request(mButton, width, height);
}

void WebKitWebView::show() {
    WebView::show();
    if (mWindow != nullptr) gtk_widget_show_all(mWindow);
}

void WebKitWebView::hide() {
    WebView::hide();
    if (mWindow != nullptr) gtk_widget_hide(mWindow);
}

bool WebKitWebView::decidePolicy_internal(const std::string& url, int navigationType) {
    const bool allowed = mDelegate == nullptr ||
                         mDelegate->webViewShouldStartLoad(*this, url, WebViewDelegate::NavigationType(navigationType));
    Logger::printf(kWebKitWebViewTag, Logger::SEV_DEBUG, "decide %s %d %s\n", url.c_str(), navigationType,
                   allowed ? "allow" : "refuse");
    return allowed;
}

void WebKitWebView::loadChanged_internal(int event) {
    if (mDelegate == nullptr) return;
    if (event == WEBKIT_LOAD_STARTED) mDelegate->webViewDidStartLoad(*this);
    if (event == WEBKIT_LOAD_FINISHED && !mLoadFailed) mDelegate->webViewDidFinishLoad(*this);
}

void WebKitWebView::loadFailed_internal(const std::string& message) {
    mLoadFailed = true;
    if (mDelegate != nullptr) mDelegate->webViewDidFailLoad(*this, message);
}

void WebKitWebView::pressed_internal() {
    if (!mOnClose) return;
    auto press = mOnClose;
    press();
}

}  // namespace Tovik
