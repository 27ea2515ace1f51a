using System;
using VeltoEngine;

// Every engine member that the game's scripts (GameplayCalls, GameplayGUICalls)
// and the menu, front-end and image-effect scripts (FrontEndCalls,
// FrontEndGUICalls) call, each with the argument types they call it with.
// The file is only compiled, against the engine assembly: a member renamed,
// removed or given other parameter types fails the build and the test that
// compiles it. Members with a given parameter list are taken as method groups
// into delegates of exactly those types, so an overload with other types does
// not stand in for them.
public static class ScriptCallSurface
{
    public delegate float Damp(float current, float target, ref float velocity, float smoothTime);
    public delegate float DampLimited(float current, float target, ref float velocity, float smoothTime,
                                      float maxSpeed, float deltaTime);
    public delegate bool RayCast(Ray ray, out RaycastHit hit);
    public delegate bool RayCastTo(Ray ray, out RaycastHit hit, float distance);
    public delegate bool PointCast(Vector3 origin, Vector3 direction, out RaycastHit hit, float distance);
    public delegate bool LineCast(Vector3 start, Vector3 end, out RaycastHit hit, int layerMask);
    public delegate Rect WindowFunction4<T>(int id, Rect rect, GUIWindowCallback function, T title);
    public delegate Rect WindowFunction5<T>(int id, Rect rect, GUIWindowCallback function, T title, GUIStyle style);

    public static void Use<T>(T value)
    {
    }
}

// What the game's scripts call of the engine API.
public static class GameplayCalls
{
    private static void Use<T>(T value)
    {
        ScriptCallSurface.Use(value);
    }

    public static void ObjectsGameObjectsAndComponents(VeltoEngine.Object obj, GameObject go, Component c,
                                                       Behaviour behaviour, Renderer renderer, Collider collider)
    {
        Use((bool)obj);
        Use(obj == go);
        Use(obj != go);
        Use(new Func<VeltoEngine.Object, Vector3, Quaternion, VeltoEngine.Object>(VeltoEngine.Object.Instantiate));
        Use(new Action<VeltoEngine.Object, float>(VeltoEngine.Object.Destroy));
        Use(new Action<VeltoEngine.Object>(VeltoEngine.Object.Destroy));
        Use(new Action<VeltoEngine.Object>(VeltoEngine.Object.DontDestroyOnLoad));
        Use(new Func<Type, VeltoEngine.Object[]>(VeltoEngine.Object.FindObjectsOfType));
        Use(obj.name);
        obj.name = "name";
        obj.hideFlags = HideFlags.DontSave;
        Use(new GameObject("name"));
        Use(new Func<PrimitiveType, GameObject>(GameObject.CreatePrimitive));
        Use(new Func<string, Component>(go.AddComponent));
        Use(new Func<Type, Component>(go.AddComponent));
        Use(new Func<string, GameObject>(GameObject.Find));
        Use(GameObject.FindWithTag("tag"));
        Use(new Func<string, GameObject>(GameObject.FindGameObjectWithTag));
        Use(new Func<string, GameObject[]>(GameObject.FindGameObjectsWithTag));
        Use(new Func<Type, Component>(go.GetComponent));
        Use(new Func<Type, Component>(c.GetComponent));
        Use(new Func<string, Component>(go.GetComponent));
        Use(new Func<string, Component>(c.GetComponent));
        Use(new Func<Type, Component[]>(c.GetComponents));
        Use(new Func<Type, Component[]>(go.GetComponentsInChildren));
        Use(go.GetComponentsInChildren<Transform>());
        Use(go.transform);
        Use(go.rigidbody);
        Use(go.animation);
        Use(go.camera);
        Use(go.renderer);
        Use(go.guiText);
        Use(go.particleEmitter);
        Use(c.transform);
        Use(c.gameObject);
        Use(c.rigidbody);
        Use(c.collider);
        Use(c.camera);
        Use(c.renderer);
        Use(c.animation);
        Use(c.audio);
        Use(c.guiText);
        Use(c.guiTexture);
        Use(c.particleEmitter);
        Use(go.tag);
        go.tag = "tag";
        Use(new Func<string, bool>(c.CompareTag));
        go.active = true;
        Use(new Action<string>(go.SendMessage));
        Use(new Action<string, SendMessageOptions>(go.SendMessage));
        Use(new Action<string>(c.SendMessage));
        Use(new Action<string, SendMessageOptions>(c.SendMessage));
        Use(new Action<string, object, SendMessageOptions>(c.SendMessage));
        Use(new Action<string, object, SendMessageOptions>(c.SendMessageUpwards));
        behaviour.enabled = true;
        renderer.enabled = true;
        collider.enabled = true;
        Use(new Action<object>(MonoBehaviour.Log));
        Use(new Action<object>(Debug.Log));
        Use(new WaitForSeconds(1f));
        Use(new WaitForFixedUpdate());
    }

    public static void Transforms(Transform t, Vector3 v, Quaternion q)
    {
        Use(t.position);
        t.position = v;
        Use(t.localPosition);
        t.localPosition = v;
        Use(t.rotation);
        t.rotation = q;
        Use(t.localRotation);
        t.localRotation = q;
        Use(t.eulerAngles);
        t.eulerAngles = v;
        t.localEulerAngles = v;
        Use(t.localScale);
        t.localScale = v;
        Use(t.forward);
        t.forward = v;
        Use(t.parent);
        t.parent = t;
        Use(t.localToWorldMatrix);
        Use(new Action<Transform>(t.LookAt));
        Use(new Action<float, float, float>(t.Rotate));
        Use(new Action<float, float, float, RelativeSpace>(t.Rotate));
        Use(new Action<Vector3, RelativeSpace>(t.Rotate));
        Use(new Func<Vector3, Vector3>(t.TransformDirection));
        Use(new Func<Vector3, Vector3>(t.InverseTransformDirection));
        Use(new Func<Vector3, Vector3>(t.TransformPoint));
        Use(new Func<Vector3, Vector3>(t.InverseTransformPoint));
        Use(new Func<string, Transform>(t.Find));
    }

    public static void Vectors(Vector2 a2, Vector3 a, Vector3 b, Vector4 a4)
    {
        Use(new Vector3(1f, 2f, 3f));
        Use(new Vector3(1f, 2f));
        Use(Vector3.zero);
        Use(Vector3.up);
        Use(Vector3.right);
        Use(Vector3.forward);
        Use(a + b);
        Use(a - b);
        Use(-a);
        Use(a * 2f);
        Use(a / 2f);
        Use(new Func<Vector3, Vector3, Vector3>(Vector3.Scale));
        Use(new Func<Vector3, Vector3, float>(Vector3.Dot));
        Use(new Func<Vector3, Vector3, Vector3>(Vector3.Cross));
        Use(new Func<Vector3, Vector3, Vector3>(Vector3.Project));
        Use(new Func<Vector3, Vector3, float, Vector3>(Vector3.Slerp));
        Use(new Func<Vector3, Vector3, float>(Vector3.Distance));
        Use(a.magnitude);
        Use(a.sqrMagnitude);
        a.Normalize();
        Use(a.normalized);
        Use(a[0]);
        a[1] = 2f;
        Use(a == b);
        Use(a != b);
        Vector3 widened = a2;
        Use(widened);
        Use(a2 + a2);
        Use(a2 - a2);
        Use(a2 * 2f);
        Use(a2 / 2f);
        Use(a2.magnitude);
        Use(new Func<Vector2, Vector2, float>(Vector2.Dot));
        Use(new Vector4(1f, 2f, 3f, 4f));
        Use(a4 * 2f);
        Use(new Func<Vector4, Vector4, float>(Vector4.Dot));
        Vector4 fromThree = a;
        Use(fromThree);
    }

    public static void RotationsMatricesAndSmallTypes(Quaternion q, Matrix4x4 m, Vector3 v, Vector4 v4, Rect r,
                                                      Color color, Bounds bounds, Ray ray, RaycastHit hit)
    {
        Use(Quaternion.identity);
        Use(new Func<float, Vector3, Quaternion>(Quaternion.AngleAxis));
        Use(new Func<Vector3, Vector3, Quaternion>(Quaternion.FromToRotation));
        Use(new Func<Vector3, Quaternion>(Quaternion.LookRotation));
        Use(new Func<Quaternion, Quaternion, float, Quaternion>(Quaternion.Slerp));
        Use(new Func<Quaternion, Quaternion>(Quaternion.Inverse));
        Use(q.eulerAngles);
        Use(new Func<Quaternion, Quaternion, float>(Quaternion.Angle));
        Use(q * q);
        Use(q * v);
        Use(m[0]);
        m[15] = 1f;
        Use(m.inverse);
        Use(new Func<Vector3, Vector3>(m.MultiplyPoint));
        Use(new Func<Vector3, Vector3>(m.MultiplyPointAffine));
        Use(new Func<Vector3, Vector3>(m.MultiplyVector));
        Use(m * v4);
        Use(new Rect(1f, 2f, 3f, 4f));
        Use(new Func<Vector2, bool>(r.Contains));
        Use(new Color(1f, 1f, 1f, 1f));
        Use(Color.white);
        Use(Color.black);
        Use(new Func<Color, Color, float, Color>(Color.Lerp));
        Use(bounds.center);
        Use(bounds.extents);
        Use(ray.origin);
        Use(ray.direction);
        Use(hit.point);
        Use(hit.normal);
    }

    public static void MathsCurvesAndRandomNumbers(AnimationCurve curve)
    {
        Use(new Func<float, float, float>(Mathf.Min));
        Use(new Func<float, float, float>(Mathf.Max));
        Use(new Func<float, float>(Mathf.Abs));
        Use(Mathf.Sign(1f));
        Use(Mathf.Round(1f));
        Use(new Func<float, float, float, float>(Mathf.Clamp));
        Use(Mathf.Clamp01(1f));
        Use(Mathf.Lerp(0f, 1f, 0.5f));
        Use(Mathf.Pow(2f, 3f));
        Use(Mathf.Sqrt(2f));
        Use(Mathf.Cos(2f));
        Use(Mathf.Acos(0.5f));
        Use(Mathf.Asin(0.5f));
        Use(new Func<float, float>(Mathf.Log));
        Use(new ScriptCallSurface.Damp(Mathf.DampTowards));
        Use(new ScriptCallSurface.Damp(Mathf.DampAngleTowards));
        Use(new AnimationCurve(new Keyframe[0]));
        Use(new Keyframe(0f, 1f));
        Use(new Func<float, float>(curve.Evaluate));
        Use(new Func<int, int, int>(VeltoEngine.Random.Range));
        Use(new Func<float, float, float>(VeltoEngine.Random.Range));
        Use(VeltoEngine.Random.value);
        Use(VeltoEngine.Random.insideUnitSphere);
        Use(VeltoEngine.Random.onUnitSphere);
    }

    public static void TimeInputAndScreen(Touch touch)
    {
        Use(Time.time);
        Use(Time.deltaTime);
        Use(Time.timeScale);
        Use(Time.frameCount);
        Use(Time.realtimeSinceStartup);
        Use(Input.touchCount);
        Use(new Func<int, Touch>(Input.GetTouch));
        Use(Input.touches);
        Use(touch.fingerId);
        Use(touch.position);
        Use(touch.deltaPosition);
        Use(touch.tapCount);
        Use(touch.phase == TouchPhase.Began);
        Use(new Func<string, float>(Input.GetAxis));
        Use(new Func<string, bool>(Input.GetKeyDown));
        Use(new Func<int, bool>(Input.GetMouseButton));
        Use(new Func<int, bool>(Input.GetMouseButtonDown));
        Use(Input.mousePosition);
        Use(Input.acceleration);
        Use(Input.deviceOrientation);
        Use(Screen.width);
        Use(Screen.height);
        Screen.showCursor = true;
        Screen.lockCursor = false;
        Use(Screen.orientation);
        Screen.orientation = ScreenOrientation.Portrait;
    }

    public static void GUIElements(GUIElement element, GUITexture texture, GUIText text, Texture image)
    {
        Use(new Func<Rect>(element.GetScreenRect));
        Use(new Func<Vector3, bool>(element.HitTest));
        Use(texture.texture);
        texture.texture = image;
        Use(texture.color);
        texture.color = Color.white;
        Use(texture.pixelInset);
        texture.pixelInset = new Rect(0f, 0f, 1f, 1f);
        text.text = "text";
    }

    public static void RenderingMaterialsAndCameras(Camera camera, Renderer renderer, Material material,
                                                    Shader shader, Texture texture, Light light, Matrix4x4 m)
    {
        Use(Camera.main);
        Use(new Func<Vector3, Ray>(camera.ScreenPointToRay));
        Use(camera.projectionMatrix);
        camera.projectionMatrix = m;
        Use(camera.worldToCameraMatrix);
        camera.layerCullDistances = new float[32];
        Use(renderer.material);
        renderer.material = material;
        Use(renderer.materials);
        Use(new Material(shader));
        Use(new Action<Material>(material.CopyPropertiesFromMaterial));
        material.SetColor("_Color", Color.white);
        Use(new Action<string, float>(material.SetFloat));
        Use(new Action<string, Texture>(material.SetTexture));
        Use(new Action<string, Vector2>(material.SetTextureOffset));
        material.color = Color.white;
        material.texture = texture;
        material.textureScale = Vector2.zero;
        material.textureOffset = Vector2.zero;
        Use(new Func<string, Shader>(Shader.Find));
        Use(new Func<string, VeltoEngine.Object>(Resources.Load));
        Use(SystemInfo.supportsImageEffects);
        light.type = LightType.Point;
        light.color = Color.white;
        Use(light.intensity);
        light.intensity = 1f;
        light.range = 10f;
        Gizmos.color = Color.white;
        Gizmos.DrawSphere(Vector3.zero, 1f);
    }

    public static void Particles(ParticleEmitter emitter, ParticleAnimator animator, ParticleRenderer renderer)
    {
        Use(emitter.emit);
        emitter.emit = true;
        Use(emitter.useWorldSpace);
        emitter.useWorldSpace = true;
        emitter.Emit(Vector3.zero, Vector3.zero, 1f, 1f, Color.white, 0f, 0f);
        Use(animator.colorAnimation);
        animator.colorAnimation = new Color[5];
        animator.damping = 1f;
        animator.sizeGrow = 0f;
        animator.force = Vector3.zero;
        renderer.particleRenderMode = ParticleRenderMode.Billboard;
        renderer.maxParticleSize = 0.5f;
    }

    public static void PhysicsAndCharacterControl(Collider collider, Collision collision, ControllerColliderHit hit,
                                                  Rigidbody body, CharacterController controller)
    {
        Use(new ScriptCallSurface.RayCast(Physics.Raycast));
        Use(new ScriptCallSurface.RayCastTo(Physics.Raycast));
        Use(new ScriptCallSurface.PointCast(Physics.Raycast));
        Use(new ScriptCallSurface.LineCast(Physics.Linecast));
        Use(new Func<Vector3, float, Collider[]>(Physics.OverlapSphere));
        Use(Physics.gravity);
        Use(collider.ClosestPointOnBounds(Vector3.zero));
        Use(collider.bounds);
        collider.isTrigger = true;
        Use(collision.gameObject);
        Use(hit.collider);
        Use(hit.point);
        Use(hit.normal);
        Use(hit.moveDirection);
        Use(new Action<Vector3>(body.AddForce));
        body.AddExplosionForce(1f, Vector3.zero, 1f, 0f);
        body.useGravity = true;
        Use(body.velocity);
        body.velocity = Vector3.zero;
        Use(new Func<Vector3, CollisionFlags>(controller.Move));
        Use(controller.isGrounded);
        Use(controller.velocity);
        Use(controller.height);
        controller.height = 2f;
        Use(controller.radius);
        controller.radius = 0.5f;
        Use(controller.center);
        controller.center = Vector3.zero;
        Use(controller.slopeLimit);
        Use(controller.stepOffset);
        // The grenades and the enemy take their colliders by type.
        Use((SphereCollider)collider);
        Use((BoxCollider)collider);
        Use((CapsuleCollider)collider);
    }

    public static void AnimationAndAudio(Animation animation, AnimationState state, AudioSource source, AudioClip clip)
    {
        Use(new Func<string, bool>(animation.Play));
        Use(new Action<string>(animation.CrossFade));
        Use(new Action<string, float>(animation.CrossFade));
        Use(new Func<string, bool>(animation.IsPlaying));
        Use(new Action(animation.Stop));
        Use(animation["name"]);
        state.wrapMode = WrapMode.Loop;
        state.layer = 1;
        state.speed = 1f;
        Use(new Action<AudioClip, float>(source.PlayOneShot));
        Use(new Action<AudioClip>(source.PlayOneShot));
        source.clip = clip;
        source.volume = 1f;
        source.pitch = 1f;
        Use(new Action(source.Play));
        Use(new Action(source.Stop));
        AudioSource.PlayClipAtPoint(clip, Vector3.zero, 1f);
        Use(clip.length);
    }

    public static void ApplicationAndPreferences()
    {
        Use(new Action<string>(Application.LoadLevel));
        Use(new Action<int>(Application.LoadLevel));
        Use(Application.platform);
        Use(new Func<string, bool>(PlayerPrefs.HasKey));
        Use(new Func<string, int>(PlayerPrefs.GetInt));
        Use(new Action<string, int>(PlayerPrefs.SetInt));
        Use(new Action<string>(PlayerPrefs.DeleteKey));
    }
}

// What the game's scripts call of the immediate-mode GUI.
public static class GameplayGUICalls
{
    public static void Calls(GUISkin skin)
    {
        ScriptCallSurface.Use(new Action<GUISkin>(GUI.SetCurrentSkin));
        ScriptCallSurface.Use(new Func<Rect, float, float, float, float>(GUI.DrawVerticalSlider));
    }
}

// What the menu, front-end and image-effect scripts call of the engine API.
public static class FrontEndCalls
{
    private static void Use<T>(T value)
    {
        ScriptCallSurface.Use(value);
    }

    public static void ApplicationObjectsAndLogs(AnimationCurve curve, AudioSource source, AudioClip clip,
                                                 Behaviour behaviour, Component c, GameObject go,
                                                 MonoBehaviour script, VeltoEngine.Object obj)
    {
        Use(new Func<float, float>(curve.Evaluate));
        Use(new Action<string>(Application.LoadLevel));
        Use(new Action<string>(Application.OpenURL));
        Use(new Action<AudioClip>(source.PlayOneShot));
        behaviour.enabled = false;
        Use(new Func<string, Component>(c.GetComponent));
        Use(c.gameObject);
        Use(c.transform);
        Use(c.camera);
        Use(c.audio);
        Use(c.guiTexture);
        Use(new Action<object>(Debug.Log));
        Use(new Action<object>(Debug.LogError));
        Use(new Action<object>(Debug.LogWarning));
        Use(new Action<object, VeltoEngine.Object>(Debug.LogWarning));
        Use(new Func<Type, Component>(go.AddComponent));
        Use(new GameObject("name", typeof(Camera)));
        Use(new Func<string, Component>(go.GetComponent));
        Use(go.GetComponent<Camera>());
        Use(go.transform);
        Use(go.guiText);
        Use(new Action<string, float>(script.Invoke));
        Use(new Action<object>(MonoBehaviour.Log));
        script.useGUILayout = false;
        Use(new Action<VeltoEngine.Object>(VeltoEngine.Object.DestroyImmediate));
        Use(new Action<VeltoEngine.Object>(VeltoEngine.Object.DestroyObject));
        Use(obj == go);
        Use((bool)obj);
        Use(obj != go);
        obj.hideFlags = (HideFlags)13;
        Use(new WaitForSeconds(0.5f));
    }

    public static void CamerasAndImmediateDrawing(Camera camera, Mesh mesh, Texture source, RenderTexture target,
                                                  Material material, Matrix4x4 m)
    {
        Use(camera.depthTextureMode);
        camera.depthTextureMode = DepthTextureMode.Depth;
        Use(camera.fieldOfView);
        Use(camera.farClipPlane);
        Use(camera.aspect);
        Use(Camera.main);
        Use(new Func<Vector3, Ray>(camera.ScreenPointToRay));
        Use(camera.nearClipPlane);
        Use(camera.projectionMatrix);
        Use(new Func<Vector3, Vector3>(camera.WorldToScreenPoint));
        Use(new Func<Vector3, Vector3>(camera.WorldToViewportPoint));
        Use(new Action<int>(GL.Begin));
        GL.Clear(true, true, Color.black);
        Use(new Action<bool, Camera>(GL.ClearWithSkybox));
        Use(new Action(GL.End));
        Use(new Action(GL.LoadIdentity));
        Use(new Action(GL.LoadOrtho));
        GL.LoadProjectionMatrix(m);
        Use(new Action<int, float, float>(GL.MultiTexCoord2));
        Use(new Action(GL.PopMatrix));
        Use(new Action(GL.PushMatrix));
        Use(new Action<float, float>(GL.TexCoord2));
        Use(new Action<float, float, float>(GL.Vertex3));
        Use(new Action<Texture, RenderTexture>(Graphics.Blit));
        Use(new Action<Texture, RenderTexture, Material>(Graphics.Blit));
        Use(new Action<Texture, RenderTexture, Material, int>(Graphics.Blit));
        Graphics.BlitMultiTap(source, target, material, new Vector2[0]);
        Use(new Action<Mesh, Matrix4x4>(Graphics.DrawMeshNow));
    }

    public static void ColoursAndVectorsAndMaths(Color color, Vector2 a2, Vector3 a, Vector3 b, Vector4 a4,
                                                 Rect r, Quaternion q, Matrix4x4 m)
    {
        Use(new Color(1f, 0.5f, 0.25f));
        Use(new Color(1f, 0.5f, 0.25f, 1f));
        Use(Color.white);
        Use(Color.yellow);
        Use(Color.black);
        Use(Color.grey);
        Vector4 asVector = color;
        Use(asVector);
        Use(new Func<float, float>(Mathf.Abs));
        Use(new Func<float, float, float>(Mathf.Max));
        Use(Mathf.Pow(2f, 3f));
        Use(Mathf.Tan(1f));
        Use(Mathf.CeilToInt(1.5f));
        Use(new Func<int, int, int, int>(Mathf.Clamp));
        Use(new Func<float, float, float, float>(Mathf.Clamp));
        Use(Mathf.Clamp01(2f));
        Use(Mathf.Cos(1f));
        Use(new ScriptCallSurface.DampLimited(Mathf.DampTowards));
        Use(Mathf.Floor(1.5f));
        Use(Mathf.FloorToInt(1.5f));
        Use(new Func<float, float, float>(Mathf.Min));
        Use(Mathf.Round(1.5f));
        Use(Mathf.RoundToInt(1.5f));
        Use(Mathf.Sin(1f));
        Use(Mathf.TriangleWave(1f, 2f));
        Use(Mathf.Wrap(1f, 2f));
        Use(Matrix4x4.identity);
        Use(Matrix4x4.zero);
        Use(m == Matrix4x4.identity);
        Use(m.inverse);
        Use(m.MultiplyPointAffine(a));
        m.SetRow(0, a4);
        m.SetTRS(a, q, b);
        Use(Matrix4x4.TRS(a, q, b));
        Use(Quaternion.identity);
        q.eulerAngles = a;
        Use(new Func<float, float, float, Quaternion>(Quaternion.FromEulerAngles));
        Use(new Rect(1f, 2f, 3f, 4f));
        Use(new Func<Vector2, bool>(r.Contains));
        Use(r == new Rect(0f, 0f, 2f, 2f));
        Use(r != new Rect(0f, 0f, 1f, 1f));
        Use(r.ToString());
        Use(a2.ToString());
        Use(a.ToString());
        Use(a2 == Vector2.zero);
        Use(a2 - a2);
        Use(a2.sqrMagnitude);
        Vector2 narrowed = a;
        Vector3 widened = a2;
        Use(narrowed);
        Use(widened);
        Use(new Vector3(1f, 2f, 3f));
        Use(a.magnitude);
        a.Normalize();
        Use(a + b);
        Use(a != b);
        Use(Vector3.zero);
        Use(Vector3.one);
        Use(2f * a);
        Use(a * 2f);
        Use(a - b);
        Use(new Vector4(1f, 2f));
        Use(new Vector4(1f, 2f, 3f, 4f));
        Use(Vector4.zero);
        Vector4 fromThree = a;
        Use(fromThree);
        Use(a4 * 2f);
    }

    public static void InputMaterialsMeshesAndTextures(Material material, Shader shader, Texture texture,
                                                        Texture2D texture2D, RenderTexture renderTexture,
                                                        Mesh mesh, Matrix4x4 m, Touch touch, RaycastHit hit)
    {
        Use(new Func<int, bool>(Input.GetMouseButton));
        Use(new Func<int, bool>(Input.GetMouseButtonDown));
        Use(new Func<int, bool>(Input.GetMouseButtonUp));
        Use(Input.mousePosition);
        Use(new Func<int, Touch>(Input.GetTouch));
        Use(Input.touches);
        Use(Input.touchCount);
        Use(touch.fingerId);
        Use(touch.position);
        Use(touch.phase);
        Use(new Material("Shader \"name\" { }"));
        Use(new Material(shader));
        Use(material.passCount);
        Use(material.shader);
        material.SetColor("_Color", Color.white);
        material.color = Color.white;
        Use(new Func<int, bool>(material.SetPass));
        Use(new Action<string, Texture>(material.SetTexture));
        Use(new Action<string, float>(material.SetFloat));
        material.SetMatrix("_Matrix", m);
        material.SetVector("_Vector", Vector4.zero);
        Use(new Mesh());
        mesh.triangles = new int[0];
        mesh.uv = new Vector2[0];
        mesh.uv2 = new Vector2[0];
        mesh.vertices = new Vector3[0];
        Use(new ScriptCallSurface.RayCastTo(Physics.Raycast));
        Use(hit.transform);
        Use(new Action<string>(PlayerPrefs.DeleteKey));
        PlayerPrefs.SetInt("key", 1);
        Use(Quaternion.identity);
        Use(VeltoEngine.Random.value);
        Use(new Func<float, float, float>(VeltoEngine.Random.Range));
        Use(new RenderTexture(16, 16, 0));
        Use(renderTexture.height);
        Use(renderTexture.width);
        Use(new Func<int, int, int, RenderTexture>(RenderTexture.GetTemporary));
        Use(new Func<int, int, RenderTexture>(RenderTexture.GetTemporary));
        Use(new Action<RenderTexture>(RenderTexture.ReleaseTemporary));
        RenderTexture.active = renderTexture;
        Use(Screen.width);
        Use(Screen.height);
        Use(shader.isSupported);
        Use(SystemInfo.supportsImageEffects);
        Use(SystemInfo.supportsRenderTextures);
        Use(new Func<RenderTextureFormat, bool>(SystemInfo.SupportsRenderTextureFormat));
        Use(new Texture2D(4, 4));
        Use(new Func<Color[]>(texture2D.GetPixels));
        Use(new Action<Color[]>(texture2D.SetPixels));
        Use(new Action(texture2D.Apply));
        Use(new Texture2D(4, 4, TextureFormat.ARGB32, false));
        texture2D.SetPixel(0, 0, Color.white);
        Use(texture.texelSize);
        Use(texture.width);
        Use(texture.height);
        texture.anisoLevel = 1;
        texture.filterMode = FilterMode.Bilinear;
        texture.wrapMode = TextureWrapMode.Clamp;
        Use(Time.deltaTime);
        Use(Time.time);
        Use(Time.realtimeSinceStartup);
        Time.timeScale = 1f;
    }

    public static void TransformsAndTexts(Transform t, GUIText text, Vector3 v)
    {
        Use(new Action(t.DetachChildren));
        Use(t.eulerAngles);
        t.eulerAngles = v;
        Use(t.forward);
        Use(t.position);
        t.position = v;
        Use(t.right);
        Use(t.up);
        text.text = "text";
        text.pixelOffset = Vector2.zero;
    }
}

// What the menu and front-end scripts call of the immediate-mode GUI.
public static class FrontEndGUICalls
{
    private static void Use<T>(T value)
    {
        ScriptCallSurface.Use(value);
    }

    public static void StateAndSkins(GUISkin skin, Matrix4x4 m)
    {
        GUI.SetMatrix(m);
        Use(GUI.GetMatrix());
        Use(GUI.GetColor());
        GUI.SetColor(Color.white);
        GUI.SetBackgroundColor(Color.white);
        GUI.SetEnabled(true);
        GUI.depth = 1;
        GUI.SetCurrentSkin(skin);
        Use(GUI.GetCurrentSkin());
        Use(new Func<string, GUIStyle>(skin.FindStyleByName));
        Use(GUIContent.none);
    }

    public static void Controls(Rect r, Texture texture, GUIStyle style, GUIContent content, Vector2 scroll,
                                GUIWindowCallback function, GUIElement element, GUIText text)
    {
        Use(new Action<Rect, Texture>(GUI.DrawTextureInRect));
        Use(new Action<Rect, string>(GUI.DrawLabel));
        Use(new Action<Rect, string, GUIStyle>(GUI.DrawLabel));
        Use(new Action<Rect, string>(GUI.DrawBox));
        Use(new Action<Rect, GUIContent>(GUI.DrawBox));
        Use(new Action<Rect, string, GUIStyle>(GUI.DrawBox));
        Use(new Action<Rect, GUIContent, GUIStyle>(GUI.DrawBox));
        Use(new Func<Rect, string, bool>(GUI.DrawButton));
        Use(new Func<Rect, string, GUIStyle, bool>(GUI.DrawButton));
        Use(new Func<Rect, GUIContent, GUIStyle, bool>(GUI.DrawButton));
        Use(new Func<Rect, bool, string, bool>(GUI.DrawToggle));
        Use(new Func<Rect, bool, string, GUIStyle, bool>(GUI.DrawToggle));
        Use(new Func<Rect, bool, GUIContent, GUIStyle, bool>(GUI.DrawToggle));
        Use(new Func<Rect, int, string[], int>(GUI.DrawToolbar));
        Use(new Func<Rect, float, float, float, float>(GUI.DrawHorizontalSlider));
        Use(new Func<Rect, float, float, float, GUIStyle, GUIStyle, float>(GUI.DrawHorizontalSlider));
        Use(new Func<Rect, string, int, GUIStyle, string>(GUI.EditTextField));
        Use(new Func<Rect, string, char, int, GUIStyle, string>(GUI.EditPasswordField));
        Use(new Action<string>(GUI.SetNameOfNextControl));
        Use(new Action<string>(GUI.FocusNamedControl));
        Use(new ScriptCallSurface.WindowFunction4<string>(GUI.DrawWindow));
        Use(new ScriptCallSurface.WindowFunction5<string>(GUI.DrawWindow));
        Use(new Action(GUI.DragWindowArea));
        Use(new Func<Rect, Vector2, Rect, Vector2>(GUI.BeginScrollArea));
        Use(new Action(GUI.EndScrollArea));
        Use(new Func<Vector3, bool>(element.HitTest));
        text.text = "text";
        text.pixelOffset = Vector2.zero;
    }
}

// Every script derives from the behaviour base and calls its constructor.
public class ScriptCallSurfaceBehaviour : MonoBehaviour
{
    public ScriptCallSurfaceBehaviour() : base()
    {
    }
}
