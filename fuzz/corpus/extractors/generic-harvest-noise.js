var sources = {
  quality_480p = "https://cdn.example.test/v/seg-3.ts",
  "1080p": ["https://cdn.example.test/subs/en.vtt"],
  quality_360p: 'https://cdn.example.test/thumbs/still.JPG?w=320',
  quality_240p = "https://cdn.example.test/v/chunk_12/clip.mp4",
  quality_2160p = "https://cdn.example.test/v/uhd.mp4",
  quality_100p = "https://cdn.example.test/v/clip-540p.mp4",
  "quality": 5000, "videoUrl": "https://cdn.example.test/v/big/1440/clip.mp4",
  "mediaUrl": "https:\/\/cdn.example.test\/v\/uhd.mp4"
};
html5player.setVideoUrlHigh('https://cdn.example.test/v/fragment/frag_7.m4s');
html5player.setVideoUrlLow("https://ads.doubleclick.net/promo.mp4");
html5player.setVideoUrlHigh("/media/relative_480p.mp4");
html5player.setVideoUrlLow("https://cdn.example.test/hls/low.m3u8?token=%zz");
