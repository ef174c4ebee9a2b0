"""Every name the module offers to Python, with its kind: the module's own names, its state, and
the methods, members and signals of each class. How the C++ side is laid out behind them may
change; what Python sees may only grow.

Kinds: "method" (a function of the class), "ro" (a member Python reads), "rw" (a member Python
may also assign), "signal" (a QtCore.Signal of the class), "attr" (a class attribute).
"""
import pytest

MODULE_NAMES = """
    ALWAYS_LOAD DELETE_SETTINGS_DIR HTTPStatusError LATEST_VERSION_INSTALLED MORVEK_ROUTE
    MORVEK_SHOW_WINDOWBAR PREVIEW_IMAGE_DIMENSION PY3 ROUTES
    extract_tool_data get_keys get_mac_dotted get_primary_mid get_route get_tools_data init load
    load_blog_entries load_tools loose_version patch_load_version_module request_to_db
    send_statistics set_api_lookup set_send_statistic_state show show_updates
    ChangelogWindow DownloadToolChooser FeedbackWindow FileLoader FramelessWindow InstallCell Loader
    Notice PictureLabel PreviewImage Toklor ToolDownloadStatus ToolInfoShort ToolInformationDetail
    ToolTable ToolVersionChanges UpdateNotification
""".split()

# The module's state: attributes of the module that always read the core's state.
STATE_NAMES = "STATISTICS_SENT PREVIEW_IMAGE_DATA tklr notification lc tvc notice_window loader CHANGELOGWINDOW".split()

CLASS_NAMES = {
    "Loader": {
        "attr": "FADE_INTERVAL",
        "method": "setup build_ui create_widgets create_layouts fade_in on_finished keyPressEvent",
        "ro": "timer label_title label_legal label_loading label_url label_bg layout_master",
    },
    "Toklor": {
        "method": """
            build_ui create_tooltips get_db_tool_data set_db_tool_data get_search set_search
            create_signals show_changelog go_web go_docs search_tool_table close_toklor
            keyPressEvent closeEvent
            update_tool toggle_file_update_progress exec_upload_postprocess update_download_status
            execute_action_listener
            load_toklo_install_data load_installed_tools update_tools_load uninstall_tool
            create_blog_tab populate_blog browse_blog_entry update_online_status
            test_proxy_connection flush_cache toggle_show_log update_change_settings
            validate_proxy_settings
        """,
        "signal": "sig_action_listener sig_update_download_status sig_exec_post_update",
        "ro": """
            icons db_tool_data search load_versions versions_list tools_dir tools_dir_in_folder
            exclude_list use_cache master_table file_update_loader
            label_logo badges push_close label_no_web tools_layout_top master_layout
            group_alltools input_tool_search tool_table tool_information layout_tools_table
            layout_alltools_main alltools_layout_main group_installed_tools layout_installedtools
            file_update_progress label_load label_update push_update pWidget checkbox_load
            checkbox_layout push_uninstall label_uninstall_web_required
            group_settings label_toklo_root input_toklo_root label_http_proxy input_http_proxy
            label_http_proxy_port input_http_proxy_port push_check_http_proxy input_https_proxy
            input_https_proxy_port label_machine_id input_machine_id layout_toklo_root
            layout_http_proxy layout_mid layout_settings settings_checkbox_show_update
            check_online_usage check_send_statistics check_cache settings_label_cache
            push_flush_cache settings_push_show_log textarea_log stretch settings_push_website
            settings_push_docs settings_push_changelog settings_push_support
            settings_push_send_feedback layout_settings_cache layout_show_update_notifications
            layout_settings_bottom layout_settings_bottom_push table_blog_entries
        """,
        "rw": "web_con settings blog_entries tools_load_changed table_toklo table_installed_tools",
    },
    "Notice": {
        "method": """
            build_ui create_widgets create_layouts create_signals check_radio set_accept_notice
            get_accept_notice
        """,
        "ro": """
            accept_notice content_text_license header label_logo label_line label_text_top
            text_license radio_accept radio_decline label_line2 push_install push_install_disabled
            push_cancel layout_top layout_main layout_push
        """,
    },
    "FeedbackWindow": {},
    "DownloadToolChooser": {},
    "InstallCell": {"ro": "check", "rw": "toolname"},
    "ToolTable": {
        "method": "populate_tool_table form_tool_element mouseDoubleClickEvent",
        "ro": "toklo_panel tool_data use_cache label_preview_image tool_info",
    },
    "PreviewImage": {"method": "mouseMoveEvent", "ro": "tool"},
    "ToolInfoShort": {
        "method": "build_ui get_name",
        "ro": "name bulletpoints label_name info layout_main",
    },
    "ToolInformationDetail": {
        "method": """
            build_ui create_widgets create_layouts create_signals
            launch_browser load_information set_buy_url get_buy_url set_morvek_url get_morvek_url
            set_tool_name get_tool_name get_tool_data set_tooldata set_tool_vimeo_link_nr
            get_tool_vimeo_link_nr dragEnterEvent process_install free_install execute_action_listener
            toggle_download_info update_download_status exec_download_postprocess
        """,
        "signal": "sig_update_download_status sig_exec_post_download sig_action_listener",
        "ro": """
            toklo_panel tooldata tool_name buy_url url_morvek vimeo_link_nr installed_tools
            tool_download_status video info push_buy push_install label_installed_info
            push_more_info layout_push layout_view layout_info layout_main
        """,
    },
    "ToolDownloadStatus": {"ro": "download_progress info_download layout_main"},
    "PictureLabel": {"method": "mousePressEvent", "ro": "url"},
    "UpdateNotification": {},
    "ToolVersionChanges": {
        "method": "build_ui create_widgets create_layouts create_signals proceed browse_updates",
        "ro": "tool version info push_update push_changeslog push_cancel layout_main",
    },
    "FramelessWindow": {"method": "mousePressEvent mouseMoveEvent", "ro": "old_pos"},
    "ChangelogWindow": {},
    "FileLoader": {
        "method": "set_download_data run",
        "ro": """
            tid size_written blocksize percent_complete url file_tmp mode tool_name
            additional_data download_index count_tools_to_install
        """,
    },
}


def kind_of(cls, name):
    from PySide2 import QtCore
    value = vars(cls)[name]
    if isinstance(value, QtCore.Signal):
        return "signal"
    if isinstance(value, property):
        return "rw" if value.fset is not None else "ro"
    if callable(value):
        return "method"
    return "attr"


def test_the_module_offers_its_names_and_state(toklo_l):
    assert [name for name in MODULE_NAMES if not hasattr(toklo_l, name)] == []
    state = vars(type(toklo_l))
    assert [name for name in STATE_NAMES if not isinstance(state.get(name), property)] == []


@pytest.mark.parametrize("class_name", sorted(CLASS_NAMES))
def test_each_class_offers_its_names_with_their_kinds(toklo_l, class_name):
    cls = getattr(toklo_l, class_name)
    assert callable(vars(cls)["__init__"])
    wrong = []
    for kind, names in CLASS_NAMES[class_name].items():
        for name in names.split():
            got = kind_of(cls, name) if name in vars(cls) else "missing"
            if got != kind:
                wrong.append((name, kind, got))
    assert wrong == []
