var config = {api: "https://api-v2.soundcloud.com"};
