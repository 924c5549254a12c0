declare const __LARK_SERVER_ORIGIN__: string;
declare const __LARK_STATIC_ORIGIN__: string;
